#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/Actor.h"

namespace tessel {

class PgConnection;

// A row of the clinic store, by its key.
struct ClinicRowKey {
  std::string workstation;  // the role that sent it
  std::string file;         // the identity of the local file it came from
  std::int64_t id = 0;      // its number in that file

  auto operator<=>(const ClinicRowKey&) const = default;
};

// Which clinic patient each row of the clinic store is of. Every workstation may change any row's
// patient, through the store's own function (clinic_assign), which audits each change: two changes
// of the same rows are made one after another, under locks of those rows, so that both end in the
// store, the later one audited as a change from the earlier. One thread, the connection's owner.
class ClinicAssignments {
 public:
  explicit ClinicAssignments(PgConnection& clinic) : clinic_(clinic) {}

  // Gives the rows to the patient with the identifier, or, with nullopt, takes their patient
  // away; rows that are so already are left. In one transaction, each change audited with
  // madeAt (the local time it was made), the actor, the rows and their former and new patient:
  // one audit row for each former patient. Returns the rows changed. Throws ClinicError,
  // changing nothing: Refused with SqlState "23503" for a row or patient the store lacks, "55P03"
  // when another change of the rows held them for 5 s.
  int Assign(const std::vector<ClinicRowKey>& rows, const std::optional<std::string>& patient,
             const Actor& actor, const std::string& madeAt);

 private:
  PgConnection& clinic_;
};

// The key as the audit names a row: "workstation/file/number".
std::string AuditName(const ClinicRowKey& row);

}  // namespace tessel
