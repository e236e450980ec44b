/*
 * Passes a whole set of row keys, with the patient and who acted, to the database function
 * clinic_assign in one call.
 */
#include "clinic/ClinicAssignments.h"

#include "clinic/Postgres.h"

namespace tessel {

namespace {

// The rows' keys as three array parameters, column by column.
std::vector<std::optional<std::string>> KeyArrays(const std::vector<ClinicRowKey>& rows) {
  // The three lists must keep the same length and order, since element i of each belongs to row i.
  std::vector<std::string> workstations, files, ids;
  for (const ClinicRowKey& row : rows) {
    workstations.push_back(row.workstation);
    files.push_back(row.file);
    ids.push_back(std::to_string(row.id));
  }
  return {PgArray(workstations), PgArray(files), PgArray(ids)};
}

}  // namespace

std::string AuditName(const ClinicRowKey& row) {
  // Workstation ws1, file results and id 12 give "ws1/results/12".
  return row.workstation + "/" + row.file + "/" + std::to_string(row.id);
}

int ClinicAssignments::Assign(const std::vector<ClinicRowKey>& rows,
                              const std::optional<std::string>& patient, const Actor& actor,
                              const std::string& madeAt) {
  std::vector<std::optional<std::string>> parameters = KeyArrays(rows);
  // The order must match the placeholders: the arrays are $1 to $3, then patient is $4, madeAt $5,
  // the user $6 and the workstation $7.
  parameters.insert(parameters.end(), {patient, madeAt, actor.user, actor.workstation});
  return std::stoi(clinic_
                       .Execute("SELECT clinic_assign($1::text[], $2::text[], $3::bigint[], $4, "
                                "$5, $6, $7)",
                                parameters)
                       .Text(0, 0));
}

}  // namespace tessel
