#pragma once

#include <array>
#include <string>
#include <vector>

namespace tessel {

class PgConnection;

// The clinic store's tables and rights, made and upgraded by the set-up tool.
//
// One table, clinic_results, holds every row that any workstation stored in its result table or
// history, as text, keyed by (workstation, local_file, local_id): the workstation is the role that
// sent the row (a workstation may not write that column, whose default is current_user),
// local_file the identity of the local file it came from, local_id the row's number in that file.
// No row is ever changed, deleted or truncated, not even by the owner. Workstations log in as
// their own roles, members of the group role tessel_workstation, which may only read every row
// and insert rows in its own name.
//
// The clinic's patients (clinic_patients) are known by their identifier, unique in the clinic;
// clinic_assignments tells each row's patient, and clinic_assignment_audit every change of it,
// kept for good. Every workstation reads and writes patients and assignments, never removes a
// patient and never changes the audit.
//
// The store's columns: the history's, lower-cased, as text.
const std::vector<std::string>& ClinicColumns();
// The columns a workstation writes, comma-separated: local_file, local_id, ClinicColumns() and
// local_bytes, the local bytes of the texts the store could not keep as they are (ClinicRowText).
std::string ClinicSentColumns();
// The columns of ClinicColumns() that the store's indexes hold.
inline constexpr std::array<const char*, 2> kClinicIndexedColumns = {"fdate", "fmeterid"};

// The columns of clinic_patients that a workstation writes are kPatientFields' clinicColumn.

// The order of the clinic's history, newest measured first, as its index clinic_results_measured
// serves it, read backwards: a total order, so that pages never repeat a row.
inline constexpr char kClinicNewestFirst[] =
    "fdate DESC NULLS LAST, workstation DESC, local_file DESC, local_id DESC";

// The schema version this program makes; a store at a later one is left as it is.
inline constexpr int kClinicSchemaVersion = 5;

// Creates or upgrades the schema, each step in one transaction under an advisory lock, so that two
// set-ups at once upgrade once. Returns the versions before and after. Throws ClinicError;
// Refused, without a change, when the connection's role is a workstation's.
struct SchemaChange {
  int before;
  int after;
};
SchemaChange SetUpClinicSchema(PgConnection& connection);

// Checks that the store is at the version this program makes. Throws ClinicError: Refused, saying
// what to run, for a store set up by an older program or by none.
void RequireClinicSchema(PgConnection& connection);

// Creates the login role name in the workstations' group, without a password: it logs in by
// peer authentication or a client certificate. False when the role was there already (it is then
// made a member of the group). Throws ClinicError: Refused for a name that is no plain role name
// (letters, digits, '_', '-', '.', '@'; 1 to 63 bytes).
bool AddWorkstation(PgConnection& connection, const std::string& name);

}  // namespace tessel
