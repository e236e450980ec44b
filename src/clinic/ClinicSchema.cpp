#include "clinic/ClinicSchema.h"

#include <algorithm>
#include <cctype>

#include "clinic/PgTransaction.h"
#include "clinic/Postgres.h"
#include "shell/AsciiText.h"
#include "store/Schema.h"

namespace tessel {

namespace {

constexpr char kGroup[] = "tessel_workstation";

// The columns of a row before version 5: its key and the history's columns.
std::string RowColumns() {
  std::string columns = "local_file, local_id";
  for (const std::string& column : ClinicColumns())
    columns += ", " + column;
  return columns;
}

// Version 1: the results, kept for good, readable by every workstation and written by each in its
// own name only; a notice on every insert for the windows that show the clinic.
std::string VersionOne() {
  std::string columns;
  for (const std::string& column : ClinicColumns())
    columns += ",\n  " + column + " text";
  return R"(
DO $$ BEGIN
  CREATE ROLE tessel_workstation NOLOGIN;
EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL;
END $$;
CREATE TABLE clinic_results (
  workstation text NOT NULL DEFAULT current_user,
  local_id bigint NOT NULL,
  sent_at timestamptz NOT NULL DEFAULT now())" +
         columns + R"(,
  PRIMARY KEY (workstation, local_id));
CREATE FUNCTION clinic_results_kept() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  RAISE EXCEPTION 'The clinic''s results are never changed or removed.' USING ERRCODE = '42501';
END $$;
CREATE TRIGGER clinic_results_kept BEFORE UPDATE OR DELETE ON clinic_results
  FOR EACH ROW EXECUTE FUNCTION clinic_results_kept();
CREATE TRIGGER clinic_results_not_truncated BEFORE TRUNCATE ON clinic_results
  FOR EACH STATEMENT EXECUTE FUNCTION clinic_results_kept();
CREATE FUNCTION clinic_results_told() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  PERFORM pg_notify('clinic_results', '');
  RETURN NULL;
END $$;
CREATE TRIGGER clinic_results_told AFTER INSERT ON clinic_results
  FOR EACH STATEMENT EXECUTE FUNCTION clinic_results_told();
ALTER TABLE clinic_results ENABLE ROW LEVEL SECURITY;
CREATE POLICY clinic_results_read ON clinic_results FOR SELECT TO tessel_workstation USING (true);
CREATE POLICY clinic_results_own ON clinic_results FOR INSERT TO tessel_workstation
  WITH CHECK (workstation = current_user);
REVOKE ALL ON clinic_results FROM PUBLIC;
GRANT SELECT, INSERT ON clinic_results TO tessel_workstation;
GRANT SELECT ON clinic_schema TO tessel_workstation;
)";
}

// Version 2: a row is known by its local file too, since two files of one workstation (a second
// program folder, a file made anew) number their rows alike; and the clinic's History reads the
// newest measured first, and its Trends a meter's results, by indexes. Rows of version 1 keep an
// empty file. The indexes' texts compare byte by byte, as the local file's do: in the order the
// workstations show, whatever the server's locale, and without its costlier comparison.
constexpr char kVersionTwo[] = R"(
DROP POLICY clinic_results_own ON clinic_results;
ALTER TABLE clinic_results
  ALTER COLUMN workstation TYPE text COLLATE "C",
  ALTER COLUMN fdate TYPE text COLLATE "C",
  ALTER COLUMN fmeterid TYPE text COLLATE "C",
  ADD COLUMN local_file text COLLATE "C" NOT NULL DEFAULT '';
CREATE POLICY clinic_results_own ON clinic_results FOR INSERT TO tessel_workstation
  WITH CHECK (workstation = current_user);
ALTER TABLE clinic_results DROP CONSTRAINT clinic_results_pkey;
ALTER TABLE clinic_results ADD PRIMARY KEY (workstation, local_file, local_id);
CREATE INDEX clinic_results_measured
  ON clinic_results (fdate DESC NULLS LAST, workstation DESC, local_file DESC, local_id DESC);
CREATE INDEX clinic_results_meter ON clinic_results (fmeterid, fdate);
)";

// Version 3: rows arrive by COPY straight into the table, which PostgreSQL refuses under row-level
// security. Who sent a row is kept by the column's rights instead: a workstation may insert every
// column but the workstation, which is then its default, current_user. The newest-first index
// grows at its right end, as a backward scan still serves that order: rows come in measured order,
// and an index that grew at its left split every page in half.
std::string VersionThree() {
  return R"(
DROP POLICY clinic_results_own ON clinic_results;
DROP POLICY clinic_results_read ON clinic_results;
ALTER TABLE clinic_results DISABLE ROW LEVEL SECURITY;
REVOKE INSERT ON clinic_results FROM tessel_workstation;
GRANT INSERT ()" +
         RowColumns() +
         R"() ON clinic_results TO tessel_workstation;
DROP INDEX clinic_results_measured;
CREATE INDEX clinic_results_measured
  ON clinic_results (fdate NULLS FIRST, workstation, local_file, local_id);
)";
}

// Version 4: the clinic's patients, known by their identifier, and which patient each row is of.
// A patient is written by any workstation, the last change kept; the transaction that wrote it
// last is kept too, so that a workstation reads only what changed since its last look. A row's
// patient changes under one lock for the whole clinic, so that each change is audited against
// the one before it; the audit, like the results, is never changed or removed.
constexpr char kVersionFour[] = R"(
CREATE TABLE clinic_patients (
  identifier text COLLATE "C" PRIMARY KEY,
  identifier_system text NOT NULL,
  first_name text NOT NULL,
  middle_name text NOT NULL,
  last_name text NOT NULL,
  birth_date text NOT NULL,
  gender text NOT NULL,
  phone text NOT NULL,
  email text NOT NULL,
  changed_by text NOT NULL DEFAULT current_user,
  changed_at timestamptz NOT NULL DEFAULT now(),
  changed_in xid8 NOT NULL DEFAULT pg_current_xact_id());
CREATE INDEX clinic_patients_changed ON clinic_patients (changed_in);
CREATE FUNCTION clinic_patients_changed() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  NEW.changed_by := current_user;
  NEW.changed_at := now();
  NEW.changed_in := pg_current_xact_id();
  RETURN NEW;
END $$;
CREATE TRIGGER clinic_patients_changed BEFORE UPDATE ON clinic_patients
  FOR EACH ROW EXECUTE FUNCTION clinic_patients_changed();
CREATE FUNCTION clinic_patients_kept() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  RAISE EXCEPTION 'The clinic''s patients and their audit are never removed.'
    USING ERRCODE = '42501';
END $$;
CREATE TRIGGER clinic_patients_kept BEFORE DELETE ON clinic_patients
  FOR EACH ROW EXECUTE FUNCTION clinic_patients_kept();
CREATE TRIGGER clinic_patients_not_truncated BEFORE TRUNCATE ON clinic_patients
  FOR EACH STATEMENT EXECUTE FUNCTION clinic_patients_kept();
CREATE TABLE clinic_assignments (
  workstation text COLLATE "C" NOT NULL,
  local_file text COLLATE "C" NOT NULL,
  local_id bigint NOT NULL,
  patient text COLLATE "C" NOT NULL REFERENCES clinic_patients,
  PRIMARY KEY (workstation, local_file, local_id),
  FOREIGN KEY (workstation, local_file, local_id) REFERENCES clinic_results);
CREATE INDEX clinic_assignments_patient ON clinic_assignments (patient);
CREATE TABLE clinic_assignment_audit (
  id bigserial PRIMARY KEY,
  stored_at timestamptz NOT NULL DEFAULT now(),
  sent_by text NOT NULL DEFAULT current_user,
  made_at text NOT NULL,
  os_user text NOT NULL,
  host text NOT NULL,
  from_patient text,
  to_patient text,
  rows text[] NOT NULL);
CREATE TRIGGER clinic_assignment_audit_kept BEFORE UPDATE OR DELETE ON clinic_assignment_audit
  FOR EACH ROW EXECUTE FUNCTION clinic_patients_kept();
CREATE TRIGGER clinic_assignment_audit_not_truncated BEFORE TRUNCATE ON clinic_assignment_audit
  FOR EACH STATEMENT EXECUTE FUNCTION clinic_patients_kept();
CREATE TRIGGER clinic_assignments_told AFTER INSERT OR UPDATE OR DELETE ON clinic_assignments
  FOR EACH STATEMENT EXECUTE FUNCTION clinic_results_told();
CREATE TRIGGER clinic_patients_told AFTER INSERT OR UPDATE ON clinic_patients
  FOR EACH STATEMENT EXECUTE FUNCTION clinic_results_told();
REVOKE ALL ON clinic_patients, clinic_assignments, clinic_assignment_audit FROM PUBLIC;
GRANT SELECT, INSERT (identifier, identifier_system, first_name, middle_name, last_name,
  birth_date, gender, phone, email), UPDATE (identifier_system, first_name, middle_name,
  last_name, birth_date, gender, phone, email) ON clinic_patients TO tessel_workstation;
GRANT SELECT, INSERT, UPDATE (patient), DELETE ON clinic_assignments TO tessel_workstation;
GRANT SELECT, INSERT (made_at, os_user, host, from_patient, to_patient, rows)
  ON clinic_assignment_audit TO tessel_workstation;
GRANT USAGE ON SEQUENCE clinic_assignment_audit_id_seq TO tessel_workstation;
)";

// Version 5: every byte of a local row is kept. Texts the store cannot hold as they are (bytes
// that are not UTF-8, NUL, a text too long for an index) are kept as the program shows them, and
// their bytes beside them.
//
// And a row's patient changes only through clinic_assign, the owner's function, which writes the
// audit itself: who sent the change (session_user), when it was stored and from which address are
// the server's; when it was made, for which OS user and on which host are what the client
// reported. The changes of the same rows are made one after another under locks of those rows,
// which no workstation may take by itself (it has no right to update them), and a change waits for
// them at most lock_timeout: no workstation can hold every desk's changes.
//
// And each change of a patient raises the patient's version, so that a workstation that changed a
// patient on an older version than the store's is told of the conflict instead of overwriting a
// newer change.
//
// And clinic_analyze lets a workstation have the statistics of the results renewed after a large
// send, so that the planner knows the index that serves the clinic's History.
constexpr char kVersionFive[] = R"(
ALTER TABLE clinic_results ADD COLUMN local_bytes jsonb;
GRANT INSERT (local_bytes) ON clinic_results TO tessel_workstation;
ALTER TABLE clinic_assignment_audit ADD COLUMN client_address inet;
COMMENT ON COLUMN clinic_assignment_audit.made_at IS 'reported by the workstation';
COMMENT ON COLUMN clinic_assignment_audit.os_user IS 'reported by the workstation';
COMMENT ON COLUMN clinic_assignment_audit.host IS 'reported by the workstation';
COMMENT ON COLUMN clinic_assignment_audit.sent_by IS 'the server''s: the role that sent the change';
COMMENT ON COLUMN clinic_assignment_audit.stored_at IS 'the server''s';
COMMENT ON COLUMN clinic_assignment_audit.client_address IS
  'the server''s: the workstation''s address, NULL over a Unix socket';
REVOKE INSERT, UPDATE, DELETE ON clinic_assignments FROM tessel_workstation;
REVOKE INSERT ON clinic_assignment_audit FROM tessel_workstation;
REVOKE USAGE ON SEQUENCE clinic_assignment_audit_id_seq FROM tessel_workstation;
CREATE FUNCTION clinic_assign(workstations text[], files text[], ids bigint[], patient text,
                              made_at text, os_user text, host text)
  RETURNS integer LANGUAGE plpgsql SECURITY DEFINER
  SET search_path = pg_catalog, pg_temp SET lock_timeout = '5s' AS $$
DECLARE
  changed integer := 0;
  former record;
BEGIN
  PERFORM 1 FROM public.clinic_results r
    JOIN unnest(workstations, files, ids) AS k(workstation, local_file, local_id)
      USING (workstation, local_file, local_id)
    ORDER BY r.workstation, r.local_file, r.local_id FOR NO KEY UPDATE OF r;
  FOR former IN
    SELECT a.patient AS was, array_agg(k.workstation || '/' || k.local_file || '/' || k.local_id
                                       ORDER BY k.workstation, k.local_file, k.local_id) AS keys
    FROM (SELECT DISTINCT * FROM unnest(workstations, files, ids)) AS k(workstation, local_file,
                                                                      local_id)
    LEFT JOIN public.clinic_assignments a USING (workstation, local_file, local_id)
    WHERE a.patient IS DISTINCT FROM clinic_assign.patient
    GROUP BY a.patient ORDER BY a.patient NULLS FIRST
  LOOP
    INSERT INTO public.clinic_assignment_audit (sent_by, made_at, os_user, host, from_patient,
                                                to_patient, rows, client_address)
      VALUES (session_user, made_at, os_user, host, former.was, clinic_assign.patient,
              former.keys, inet_client_addr());
    changed := changed + cardinality(former.keys);
  END LOOP;
  IF patient IS NULL THEN
    DELETE FROM public.clinic_assignments a USING unnest(workstations, files, ids)
      AS k(workstation, local_file, local_id)
      WHERE (a.workstation, a.local_file, a.local_id) = (k.workstation, k.local_file, k.local_id);
  ELSE
    INSERT INTO public.clinic_assignments (workstation, local_file, local_id, patient)
      SELECT DISTINCT k.*, clinic_assign.patient
      FROM unnest(workstations, files, ids) AS k(workstation, local_file, local_id)
      ON CONFLICT (workstation, local_file, local_id) DO UPDATE SET patient = EXCLUDED.patient
      WHERE clinic_assignments.patient IS DISTINCT FROM EXCLUDED.patient;
  END IF;
  RETURN changed;
END $$;
REVOKE ALL ON FUNCTION clinic_assign FROM PUBLIC;
GRANT EXECUTE ON FUNCTION clinic_assign TO tessel_workstation;
ALTER TABLE clinic_patients ADD COLUMN version bigint NOT NULL DEFAULT 1;
CREATE OR REPLACE FUNCTION clinic_patients_changed() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  NEW.changed_by := current_user;
  NEW.changed_at := now();
  NEW.changed_in := pg_current_xact_id();
  NEW.version := OLD.version + 1;
  RETURN NEW;
END $$;
CREATE FUNCTION clinic_analyze() RETURNS void LANGUAGE sql SECURITY DEFINER
  SET search_path = pg_catalog, pg_temp AS $$ ANALYZE public.clinic_results $$;
REVOKE ALL ON FUNCTION clinic_analyze FROM PUBLIC;
GRANT EXECUTE ON FUNCTION clinic_analyze TO tessel_workstation;
)";

// The steps from each version to the next: step i makes version i + 1.
const std::vector<std::string>& Steps() {
  static const std::vector<std::string> steps{VersionOne(), kVersionTwo, VersionThree(),
                                              kVersionFour, kVersionFive};
  return steps;
}

int StoredVersion(PgConnection& connection) {
  if (connection.Execute("SELECT to_regclass('clinic_schema') IS NULL").Text(0, 0) == "t") return 0;
  return std::stoi(connection.Execute("SELECT version FROM clinic_schema").Text(0, 0));
}

void RefuseAWorkstation(PgConnection& connection) {
  // A superuser "has" every role: membership itself is what tells a workstation.
  const PgResult member = connection.Execute(
      "SELECT EXISTS (SELECT 1 FROM pg_auth_members m JOIN pg_roles g ON g.oid = m.roleid "
      "JOIN pg_roles u ON u.oid = m.member WHERE g.rolname = $1 AND u.rolname = current_user)",
      {std::string(kGroup)});
  if (member.Text(0, 0) != "t") return;
  throw ClinicError(ClinicError::Cause::Refused,
                    "The role " + connection.User() +
                        " is a workstation's: the clinic schema is set up by its owner.");
}

bool PlainRoleName(const std::string& name) {
  return !name.empty() && name.size() <= 63 &&
         std::all_of(name.begin(), name.end(), [](unsigned char c) {
           return std::isalnum(c) || c == '_' || c == '-' || c == '.' || c == '@';
         });
}

}  // namespace

const std::vector<std::string>& ClinicColumns() {
  static const std::vector<std::string> columns = [] {
    std::vector<std::string> names;
    for (const FieldDef& field : ResultLogHisTable().fields) {
      if (field.name == "fID") continue;
      names.push_back(LowerAscii(field.name));
    }
    return names;
  }();
  return columns;
}

std::string ClinicSentColumns() {
  return RowColumns() + ", local_bytes";
}

SchemaChange SetUpClinicSchema(PgConnection& connection) {
  RefuseAWorkstation(connection);
  SchemaChange change{0, 0};
  bool first = true;
  while (true) {
    PgTransaction step(connection);
    connection.Execute("SELECT pg_advisory_xact_lock(hashtext('tessel clinic schema'))");
    const int version = StoredVersion(connection);
    if (first) change.before = version;
    first = false;
    change.after = version;
    if (version >= static_cast<int>(Steps().size())) {
      step.Commit();
      return change;
    }
    if (version == 0) connection.Execute("CREATE TABLE clinic_schema (version integer NOT NULL)");
    connection.Execute(Steps()[static_cast<std::size_t>(version)]);
    connection.Execute(version == 0 ? "INSERT INTO clinic_schema VALUES (1)"
                                    : "UPDATE clinic_schema SET version = version + 1");
    step.Commit();
  }
}

void RequireClinicSchema(PgConnection& connection) {
  const int version = StoredVersion(connection);
  if (version == kClinicSchemaVersion) return;
  const std::string at = "The clinic store is at schema version " + std::to_string(version);
  const std::string ours = std::to_string(kClinicSchemaVersion);
  throw ClinicError(
      ClinicError::Cause::Refused,
      version == 0 ? "The clinic store has no clinic schema: its owner sets it up with "
                     "tessel-dbsetup --clinic."
      : version < kClinicSchemaVersion
          ? at + ", this program needs version " + ours +
                ": its owner upgrades it with tessel-dbsetup --clinic."
          : at + ", newer than this program's " + ours + ": install the newer program.");
}

bool AddWorkstation(PgConnection& connection, const std::string& name) {
  if (!PlainRoleName(name)) {
    throw ClinicError(ClinicError::Cause::Refused,
                      "A workstation's role is named with letters, digits, '_', '-', '.' and "
                      "'@' only, at most 63 of them: " +
                          name);
  }
  const bool exists =
      connection.Execute("SELECT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = $1)", {name})
          .Text(0, 0) == "t";
  // The server quotes the name: it is an identifier, never part of the statement's text.
  const std::string create =
      connection
          .Execute(exists ? "SELECT format('GRANT tessel_workstation TO %I', $1::text)"
                          : "SELECT format('CREATE ROLE %I LOGIN IN ROLE tessel_workstation', "
                            "$1::text)",
                   {name})
          .Text(0, 0);
  connection.Execute(create);
  return !exists;
}

}  // namespace tessel
