/*
 * Assigns rows of the clinic store to a patient, or takes their assignment away, and records who
 * did it. Assign works in one transaction: it takes a lock, reads the present patients, keeps the
 * rows that really change, writes them and adds the audit entries, so that a change and its audit
 * are committed together or not at all. The keys travel as parallel arrays that SQL unnests back
 * into rows.
 */
#include "store/ClinicAssignments.h"

#include <algorithm>
#include <map>

#include "store/Postgres.h"

namespace tessel {

namespace {

// The rows' keys as three array parameters, column by column.
std::vector<std::optional<std::string>> KeyArrays(const std::vector<ClinicRowKey>& rows) {
  std::vector<std::string> workstations, files, ids;
  for (const ClinicRowKey& row : rows) {
    workstations.push_back(row.workstation);
    files.push_back(row.file);
    ids.push_back(std::to_string(row.id));
  }
  return {PgArray(workstations), PgArray(files), PgArray(ids)};
}

// Takes parameters $1 to $3 in the order KeyArrays returns them; a statement's further parameters
// start at $4.
constexpr char kKeys[] =
    "unnest($1::text[], $2::text[], $3::bigint[]) AS k(workstation, local_file, local_id)";

// Swallows a failure of the ROLLBACK itself, so that the caller can rethrow the error that led
// here.
void RollBack(PgConnection& clinic) {
  // A lost connection ends the transaction by itself.
  try {
    clinic.Execute("ROLLBACK");
  } catch (const ClinicError&) {
  }
}

}  // namespace

std::string AuditName(const ClinicRowKey& row) {
  return row.workstation + "/" + row.file + "/" + std::to_string(row.id);
}

int ClinicAssignments::Assign(const std::vector<ClinicRowKey>& rows,
                              const std::optional<std::string>& patient, const Actor& actor,
                              const std::string& madeAt) {
  // Sorted so that unique finds all duplicates: a key given twice would be counted and audited
  // twice, and PostgreSQL refuses an upsert that touches one row twice.
  std::vector<ClinicRowKey> wanted = rows;
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  // Outside the try, since a BEGIN that fails leaves nothing to roll back.
  clinic_.Execute("BEGIN");
  try {
    // After the lock every statement sees what the change before this one committed.
    clinic_.Execute("SELECT pg_advisory_xact_lock(hashtext('tessel clinic assignments'))");
    const PgResult current = clinic_.Execute(
        std::string("SELECT k.workstation, k.local_file, k.local_id, a.patient FROM ") + kKeys +
            " LEFT JOIN clinic_assignments a USING (workstation, local_file, local_id) ORDER BY "
            "1, 2, 3",
        KeyArrays(wanted));
    // The changed rows by their former patient ("" for none).
    std::map<std::string, std::vector<ClinicRowKey>> changed;
    std::vector<ClinicRowKey> changes;
    for (int row = 0; row < current.Rows(); ++row) {
      const std::optional<std::string> former =
          current.IsNull(row, 3) ? std::nullopt : std::optional(current.Text(row, 3));
      // Rows already as wanted are left out of the write, the audit and the count. With one row at
      // "P1" and one unassigned, assigning "P1" changes the second alone and returns 1.
      if (former == patient) continue;
      ClinicRowKey key{current.Text(row, 0), current.Text(row, 1),
                       std::stoll(current.Text(row, 2))};
      changed[former.value_or("")].push_back(key);
      changes.push_back(std::move(key));
    }
    // Ending the transaction here also releases the lock.
    if (changes.empty()) {
      clinic_.Execute("COMMIT");
      return 0;
    }
    std::vector<std::optional<std::string>> parameters = KeyArrays(changes);
    // A patient means insert or overwrite; no patient means the assignment rows are deleted, which
    // the LEFT JOIN above later reads as null.
    if (patient) {
      parameters.push_back(*patient);
      clinic_.Execute(std::string("INSERT INTO clinic_assignments (workstation, local_file, "
                                  "local_id, patient) SELECT k.*, $4 FROM ") +
                          kKeys +
                          " ON CONFLICT (workstation, local_file, local_id) DO UPDATE SET "
                          "patient = EXCLUDED.patient",
                      parameters);
    } else {
      clinic_.Execute(std::string("DELETE FROM clinic_assignments WHERE (workstation, "
                                  "local_file, local_id) IN (SELECT * FROM ") +
                          kKeys + ")",
                      parameters);
    }
    for (const auto& [former, keys] : changed) {
      std::vector<std::string> names;
      for (const ClinicRowKey& key : keys)
        names.push_back(AuditName(key));
      // One audit entry per former patient, naming all rows taken from that patient; null stands
      // for unassigned on either side.
      clinic_.Execute(
          "INSERT INTO clinic_assignment_audit (made_at, os_user, host, from_patient, "
          "to_patient, rows) VALUES ($1, $2, $3, $4, $5, $6::text[])",
          {madeAt, actor.user, actor.workstation,
           former.empty() ? std::nullopt : std::optional(former), patient, PgArray(names)});
    }
    clinic_.Execute("COMMIT");
    return static_cast<int>(changes.size());
  } catch (const ClinicError&) {
    RollBack(clinic_);
    throw;
  }
}

}  // namespace tessel
