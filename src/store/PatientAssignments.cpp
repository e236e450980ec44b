/*
 * Moves results between patients and answers which patient has which. Assign does the writing: in
 * one transaction it updates the link table Result_Patient, appends revisions for the patients who
 * lose or gain a row, adds chained entries to Patient_Audit, and notes the newest row's meter and
 * time on the patient. ProposedFor reads that note back; the other queries go by Result_Patient,
 * where a row without a patient has no entry at all.
 */
#include "store/PatientAssignments.h"

#include <algorithm>
#include <map>

#include "shell/AsciiText.h"
#include "shell/DateTime.h"
#include "store/PatientAuditChain.h"
#include "store/PatientRegister.h"
#include "store/ResultRevisions.h"
#include "store/Sqlite.h"

namespace tessel {

int PatientAssignments::Assign(const std::vector<std::int64_t>& rows,
                               std::optional<std::int64_t> patient) {
  // Sorted and without duplicates, so that a row is changed and counted once and the audit lists
  // rows in ascending order: {9, 3, 7, 3} becomes 3, 7, 9.
  std::vector<std::int64_t> wanted = rows;
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  Transaction transaction(db_);
  if (patient) {
    Statement known(db_, "SELECT 1 FROM Patient_info WHERE fID = ?");
    known.Bind(1, *patient);
    if (!known.Step())
      throw PatientError(PatientError::Reason::UnknownPatient, std::to_string(*patient));
  }
  Statement row(db_,
                "SELECT fMeterID, fDateTime FROM Result_Log WHERE fID = ?1 UNION ALL "
                "SELECT fMeterID, fDateTime FROM Result_Log_His WHERE fID = ?1 LIMIT 1");
  Statement current(db_, "SELECT fPatientID FROM Result_Patient WHERE fResultID = ?");
  Statement give(db_,
                 "INSERT OR REPLACE INTO Result_Patient (fResultID, fPatientID) VALUES (?, ?)");
  Statement takeAway(db_, "DELETE FROM Result_Patient WHERE fResultID = ?");
  ResultRevisions revisions(db_);
  const std::string now = LocalNowText("%Y-%m-%d %H:%M:%S");
  // The changed rows by their former patient (0: none).
  std::map<std::int64_t, std::string> changed;
  int count = 0;
  std::string newestTransfer, newestMeter;
  for (const std::int64_t number : wanted) {
    row.Reset();
    row.Bind(1, number);
    if (!row.Step()) throw PatientError(PatientError::Reason::UnknownRow, std::to_string(number));
    const std::string transfer = row.IsNull(1) ? std::string() : row.Text(1);
    // Stands before the skip below, so rows the patient already has count towards the newest too.
    // Of equal times the higher row number wins, and a first row without a time still sets the
    // meter.
    if (transfer >= newestTransfer) {
      newestTransfer = transfer;
      newestMeter = std::string(TrimmedAscii(row.IsNull(0) ? std::string() : row.Text(0)));
    }
    current.Reset();
    current.Bind(1, number);
    const std::int64_t former = current.Step() ? current.Integer(0) : 0;  // 0: none
    // 0 means no patient on both sides, as the register's numbers start at 1. A row skipped here
    // gets no revision and no audit entry.
    if (former == patient.value_or(0)) continue;
    Statement& change = patient ? give : takeAway;
    change.Reset();
    change.Bind(1, number);
    if (patient) change.Bind(2, *patient);
    change.Step();
    if (former != 0) revisions.Append(number, former, ResultRevision::Status::WrongPatient, now);
    if (patient) revisions.Append(number, *patient, ResultRevision::Status::Final, now);
    // Say patient 5 is given rows 3, 7 and 9, where 7 was patient 4's and the others nobody's:
    // this ends as {0: "3 9", 4: "7"}, so two audit entries and a count of 3. Row 7 has two
    // revisions, WrongPatient for 4 and then Final for 5; rows 3 and 9 have the Final alone.
    std::string& list = changed[former];
    if (!list.empty()) list += ' ';
    list += std::to_string(number);
    ++count;
  }
  Statement audit(db_,
                  "INSERT INTO Patient_Audit (fWhen, fUser, fWorkstation, fFromPatient, "
                  "fToPatient, fRows, fDigest) VALUES (?, ?, ?, ?, ?, ?, ?)");
  for (const auto& [former, list] : changed) {
    const std::optional<std::int64_t> from =
        former == 0 ? std::nullopt : std::optional<std::int64_t>(former);
    audit.Reset();
    audit.Bind(1, now);
    audit.Bind(2, actor_.user);
    audit.Bind(3, actor_.workstation);
    if (from) {
      audit.Bind(4, *from);
    } else {
      audit.BindNull(4);
    }
    if (patient) {
      audit.Bind(5, *patient);
    } else {
      audit.BindNull(5);
    }
    audit.Bind(6, list);
    // Follows from the last entry in the table, so it must be worked out after the previous
    // entry's Step and before this one's.
    audit.Bind(7, NextAuditDigest(db_, now, actor_.user, actor_.workstation, from, patient, list));
    audit.Step();
  }
  // Runs even when no row changed. The date test keeps older results from replacing the meter of
  // newer ones.
  if (patient && !wanted.empty()) {
    // One meter may serve several patients: the one given its results last is proposed.
    Statement remember(db_,
                       "UPDATE Patient_info SET fLast_transfer_meter = ?2, fLast_transfer_date = "
                       "?3 WHERE fID = ?1 AND (fLast_transfer_date IS NULL OR "
                       "fLast_transfer_date <= ?3)");
    remember.Bind(1, *patient);
    remember.Bind(2, newestMeter);
    remember.Bind(3, newestTransfer);
    remember.Step();
  }
  transaction.Commit();
  return count;
}

// The order is not fixed; Assign sorts the numbers itself.
std::vector<std::int64_t> PatientAssignments::RowsWithoutPatient(const std::string& meterId) {
  Statement rows(db_,
                 "SELECT fID FROM Result_Log WHERE trim(fMeterID) = ?1 AND fID NOT IN "
                 "(SELECT fResultID FROM Result_Patient) UNION ALL SELECT fID FROM "
                 "Result_Log_His WHERE trim(fMeterID) = ?1 AND fID NOT IN (SELECT fResultID "
                 "FROM Result_Patient)");
  rows.Bind(1, TrimmedAscii(meterId));
  std::vector<std::int64_t> numbers;
  while (rows.Step())
    numbers.push_back(rows.Integer(0));
  return numbers;
}

// Assign stores the meter trimmed, so only the argument is trimmed here. If several patients
// remember the meter, the latest transfer wins, then the latest update.
std::optional<std::int64_t> PatientAssignments::ProposedFor(const std::string& meterId) {
  Statement proposed(db_,
                     "SELECT fID FROM Patient_info WHERE fLast_transfer_meter = ? ORDER BY "
                     "fLast_transfer_date DESC, fUpdateDate DESC LIMIT 1");
  proposed.Bind(1, TrimmedAscii(meterId));
  if (!proposed.Step()) return std::nullopt;
  return proposed.Integer(0);
}

// A number that no result row has also gives nothing, as only the link table is read.
std::optional<std::int64_t> PatientAssignments::PatientOf(std::int64_t row) {
  Statement patient(db_, "SELECT fPatientID FROM Result_Patient WHERE fResultID = ?");
  patient.Bind(1, row);
  if (!patient.Step()) return std::nullopt;
  return patient.Integer(0);
}

std::vector<std::int64_t> PatientAssignments::RowsOf(std::int64_t patient) {
  Statement rows(db_,
                 "SELECT fResultID FROM Result_Patient WHERE fPatientID = ? ORDER BY fResultID");
  rows.Bind(1, patient);
  std::vector<std::int64_t> numbers;
  while (rows.Step())
    numbers.push_back(rows.Integer(0));
  return numbers;
}

}  // namespace tessel
