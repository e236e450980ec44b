#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/Actor.h"

namespace tessel {

class Database;

// Which patient each result row is of. A row of the result table or the history is known by its
// number fID, which it keeps when it moves to the history; its stored fields never change, and
// a row without a patient keeps the patient id the import wrote. Needs the patient register
// (AddPatientRegister). One connection, one thread.
class PatientAssignments {
 public:
  PatientAssignments(Database& db, Actor actor) : db_(db), actor_(std::move(actor)) {}

  // Gives the rows (numbers of the result table or the history) to the patient, or, with
  // nullopt, takes their patient away; rows that are so already are left. In one transaction,
  // each change audited with when, who, where, the rows and their former and new patient: one
  // audit row for each former patient. The patient remembers the meter and the transfer time of
  // the newest of the rows, which ProposedFor then proposes. Returns the rows changed. Throws
  // PatientError, changing nothing, for a number no row has or an unknown patient; throws
  // DatabaseError.
  int Assign(const std::vector<std::int64_t>& rows, std::optional<std::int64_t> patient);
  // The rows of the meter (its ID without blanks around it) that have no patient, both tables.
  std::vector<std::int64_t> RowsWithoutPatient(const std::string& meterId);
  // The patient the meter's results were last given to, if any.
  std::optional<std::int64_t> ProposedFor(const std::string& meterId);
  // The row's patient, if it has one.
  std::optional<std::int64_t> PatientOf(std::int64_t row);
  // The numbers of the patient's rows, in order.
  std::vector<std::int64_t> RowsOf(std::int64_t patient);

 private:
  Database& db_;
  Actor actor_;
};

}  // namespace tessel
