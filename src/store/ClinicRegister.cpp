/*
 * Exchanges the patient register with a clinic store in both directions, and sends the changes of
 * which patient a result row belongs to. Triggers on Patient_info log a patient's id under a
 * growing number; a row per store in Clinic_Patient_Sent keeps how far the log and the audit were
 * sent, and where the next take starts. Send goes patients first, then audited assignments, then
 * the changed patients' current rows, so a patient precedes the rows assigned to it. Take merges
 * the store's changed patients and deletes the log entries that merge made. Without a local
 * patient register the object stays inactive and its calls do nothing.
 */
#include "store/ClinicRegister.h"

#include <algorithm>
#include <array>
#include <set>
#include <sstream>
#include <vector>

#include "shell/DateTime.h"
#include "store/ClinicAssignments.h"
#include "store/ClinicSchema.h"
#include "store/PatientAssignments.h"
#include "store/PatientRegister.h"
#include "store/Postgres.h"
#include "store/Sqlite.h"

namespace tessel {

namespace {

// The fields a patient is sent with, in kClinicPatientColumns' order.
template <typename P>
auto SentFields(P& patient) {
  // Pointers, not copies: SendPatients reads through them from a const patient, Take writes
  // through them into an empty one. Position alone ties a field to its column, so a field added
  // here needs its column at the same place.
  return std::array{&patient.identifier, &patient.system, &patient.first,
                    &patient.middle,     &patient.last,   &patient.birthDate,
                    &patient.gender,     &patient.phone,  &patient.email};
}

std::string ColumnList() {
  std::string list;
  for (const char* column : kClinicPatientColumns)
    list += std::string(list.empty() ? "" : ", ") + column;
  return list;
}

// The upsert of a batch of patients, each column an array parameter. A patient the store holds as
// it is sent is not written again: a patient taken from the store and sent back ends the round.
std::string Upsert() {
  std::string arrays, set, stored, sent;
  for (std::size_t i = 0; i < kClinicPatientColumns.size(); ++i) {
    const std::string column = kClinicPatientColumns[i];
    arrays += (i ? ", $" : "$") + std::to_string(i + 1) + "::text[]";
    // The first column is the identifier, the conflict key: it is sent as $1 but neither set nor
    // compared. The lists therefore start at index 1, and their commas at index 2.
    if (i == 0) continue;
    const std::string comma = i > 1 ? ", " : "";
    set += comma + column + " = EXCLUDED." + column;
    stored += comma + "clinic_patients." + column;
    sent += comma + "EXCLUDED." + column;
  }
  // unnest turns the arrays back into rows, the nth elements of all arrays making the nth patient.
  // IS DISTINCT FROM treats two nulls as equal, where <> would give null and skip the update.
  // PostgreSQL refuses to update one row twice in such a statement, so a batch must not repeat an
  // identifier.
  return "INSERT INTO clinic_patients (" + ColumnList() + ") SELECT * FROM unnest(" + arrays +
         ") ON CONFLICT (identifier) DO UPDATE SET " + set + " WHERE (" + stored +
         ") IS DISTINCT FROM (" + sent + ")";
}

void RollBack(PgConnection& clinic) {
  // Called while another error is being handled: an exception leaving here would replace the one
  // the caller rethrows.
  try {
    clinic.Execute("ROLLBACK");
  } catch (const ClinicError&) {
    // A lost connection ended the transaction by itself.
  }
}

// Reads numbers parted by white space: "12 15 18" gives 12, 15 and 18, and an empty list gives
// none. Reading stops at the first word that is not a number.
std::vector<std::int64_t> Numbers(const std::string& list) {
  std::vector<std::int64_t> numbers;
  std::istringstream words(list);
  for (std::int64_t number; words >> number;)
    numbers.push_back(number);
  return numbers;
}

}  // namespace

ClinicRegister::ClinicRegister(Database& local, std::string store)
    : local_(local), store_(std::move(store)) {
  if (!HasPatientRegister(local_)) return;
  active_ = true;
  // Log, triggers, first fill and marks are committed together. A log table left behind without
  // its fill would look like an old one at the next start, and the earlier patients would never be
  // logged.
  Transaction transaction(local_);
  Statement logged(local_,
                   "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = "
                   "'Clinic_Patient_Log'");
  // Has to be asked before the CREATE below, after which the table exists in either case.
  const bool fresh = !logged.Step();
  // With AUTOINCREMENT the numbers of entries that Take deleted are not given out again, so a
  // later entry lies above them.
  local_.Execute(
      "CREATE TABLE IF NOT EXISTS Clinic_Patient_Log (fSeq INTEGER PRIMARY KEY AUTOINCREMENT, "
      "fPatientID INTEGER NOT NULL)");
  constexpr char kLog[] =
      " ON Patient_info WHEN NEW.fProviderID = -1000 BEGIN INSERT INTO Clinic_Patient_Log "
      "(fPatientID) VALUES (NEW.fID); END";
  local_.Execute(std::string("CREATE TRIGGER IF NOT EXISTS Clinic_Patient_Added AFTER INSERT") +
                 kLog);
  // These are the columns SentFields sends; an update that names none of them logs nothing. One
  // that names a column logs the patient even if the value stays the same.
  local_.Execute(std::string("CREATE TRIGGER IF NOT EXISTS Clinic_Patient_Changed AFTER UPDATE OF "
                             "fIdentifier, fIdentifierSystem, fFirstName, fMiddleName, fLastName, "
                             "fBirthDate, fGender, fPhone, fEmail") +
                 kLog);
  // The patients added before the log are logged once, so that every patient reaches the store.
  if (fresh) {
    local_.Execute(
        "INSERT INTO Clinic_Patient_Log (fPatientID) SELECT fID FROM Patient_info WHERE "
        "fProviderID = -1000 ORDER BY fID");
  }
  local_.Execute(
      "CREATE TABLE IF NOT EXISTS Clinic_Patient_Sent (fStore VARCHAR(255) PRIMARY KEY, "
      "fPatientMark INTEGER NOT NULL DEFAULT 0, fAuditMark INTEGER NOT NULL DEFAULT 0, "
      "fTakeFrom VARCHAR(20) NOT NULL DEFAULT '0')");
  // A store named for the first time starts with every mark at 0, so it gets and gives everything;
  // a known store keeps its marks.
  Statement begin(local_, "INSERT OR IGNORE INTO Clinic_Patient_Sent (fStore) VALUES (?)");
  begin.Bind(1, store_);
  begin.Step();
  transaction.Commit();
}

// The column name becomes part of the SQL, as a name cannot be bound, so pass only literals. The
// row read is the one the constructor inserted, so the register must be active.
std::int64_t ClinicRegister::Mark(const char* column) {
  Statement mark(local_,
                 std::string("SELECT ") + column + " FROM Clinic_Patient_Sent WHERE fStore = ?");
  mark.Bind(1, store_);
  mark.Step();
  return mark.Integer(0);
}

std::int64_t ClinicRegister::LastLogged() {
  Statement last(local_, "SELECT coalesce(max(fSeq), 0) FROM Clinic_Patient_Log");
  last.Step();
  return last.Integer(0);
}

// All marks come as text: the column's affinity stores "42" as the number 42 in the two integer
// marks, while fTakeFrom keeps it as text.
void ClinicRegister::SetMark(const char* column, const std::string& value) {
  Statement mark(
      local_, std::string("UPDATE Clinic_Patient_Sent SET ") + column + " = ?2 WHERE fStore = ?1");
  mark.Bind(1, store_);
  mark.Bind(2, value);
  mark.Step();
}

// Counts a patient once however often it was logged: entries for patients 7, 7 and 9 above the
// mark and three audit rows give 5.
std::int64_t ClinicRegister::Waiting() {
  if (!active_) return 0;
  Statement waiting(local_,
                    "SELECT (SELECT count(DISTINCT fPatientID) FROM Clinic_Patient_Log WHERE "
                    "fSeq > ?1) + (SELECT count(*) FROM Patient_Audit WHERE fID > ?2)");
  waiting.Bind(1, Mark("fPatientMark"));
  waiting.Bind(2, Mark("fAuditMark"));
  waiting.Step();
  return waiting.Integer(0);
}

ClinicRegisterSent ClinicRegister::Send(PgConnection& clinic, const std::string& file) {
  if (!active_) return {};
  const std::int64_t from = Mark("fPatientMark");
  // The upper end is fixed before anything is sent. With the mark at 10 and the last entry 14,
  // entries 11 to 14 go now, and one logged meanwhile as 15 waits for the next send.
  const std::int64_t upTo = LastLogged();
  const std::vector<Patient> changed = upTo > from ? Changed(from, upTo) : std::vector<Patient>();
  SendPatients(clinic, changed);
  const std::int64_t changes = SendAssignments(clinic, file);
  KeepTheirResults(clinic, file, changed);
  // Moved last: if any step above throws, the same patients are sent again next time, and the
  // upsert leaves those already stored alone.
  if (upTo > from) SetMark("fPatientMark", std::to_string(upTo));
  return {static_cast<std::int64_t>(changed.size()), changes};
}

std::vector<Patient> ClinicRegister::Changed(std::int64_t from, std::int64_t upTo) {
  std::vector<std::int64_t> ids;
  {
    Statement changed(local_,
                      "SELECT DISTINCT fPatientID FROM Clinic_Patient_Log WHERE fSeq > ? AND "
                      "fSeq <= ?");
    changed.Bind(1, from);
    changed.Bind(2, upTo);
    while (changed.Step())
      ids.push_back(changed.Integer(0));
  }
  PatientRegister patients(local_);
  std::vector<Patient> changed;
  for (const std::int64_t id : ids) {
    // A patient logged but no longer found in the register is left out.
    if (auto patient = patients.ById(id)) changed.push_back(std::move(*patient));
  }
  // In one order at every workstation, so that two sending the same patients wait rather than
  // deadlock.
  std::sort(changed.begin(), changed.end(),
            [](const Patient& a, const Patient& b) { return a.identifier < b.identifier; });
  return changed;
}

void ClinicRegister::SendPatients(PgConnection& clinic, const std::vector<Patient>& sent) {
  if (sent.empty()) return;
  constexpr std::size_t kBatch = 1000;
  const std::string upsert = Upsert();
  // One transaction for all batches: 2500 patients go as 1000, 1000 and 500, and the store keeps
  // all or none.
  clinic.Execute("BEGIN");
  try {
    for (std::size_t first = 0; first < sent.size(); first += kBatch) {
      // Patients are turned into columns, so the statement has one parameter per column however
      // many patients a batch holds.
      std::vector<std::vector<std::string>> columns(kClinicPatientColumns.size());
      for (std::size_t i = first; i < std::min(sent.size(), first + kBatch); ++i) {
        const auto fields = SentFields(sent[i]);
        for (std::size_t c = 0; c < columns.size(); ++c)
          columns[c].push_back(*fields[c]);
      }
      std::vector<std::optional<std::string>> parameters;
      for (const std::vector<std::string>& column : columns)
        parameters.push_back(PgArray(column));
      clinic.Execute(upsert, parameters);
    }
    clinic.Execute("COMMIT");
  } catch (const ClinicError&) {
    RollBack(clinic);
    throw;
  }
}

std::int64_t ClinicRegister::SendAssignments(PgConnection& clinic, const std::string& file) {
  struct Change {
    std::int64_t number;
    std::string madeAt;
    Actor actor;
    std::optional<std::string> patient;
    std::vector<std::int64_t> rows;
  };
  // Read whole before the first is sent: a statement still reading would hold the file while a
  // mark is written.
  std::vector<Change> changes;
  {
    // The LEFT JOIN keeps audit rows without a target patient. Column 6 marks them, and they are
    // sent with no identifier. The order matters: a row given to one patient and then to another
    // must end with the second.
    Statement audit(local_,
                    "SELECT a.fID, a.fWhen, a.fUser, a.fWorkstation, p.fIdentifier, a.fRows, "
                    "a.fToPatient IS NULL FROM Patient_Audit a LEFT JOIN Patient_info p ON "
                    "p.fID = a.fToPatient WHERE a.fID > ? ORDER BY a.fID");
    audit.Bind(1, Mark("fAuditMark"));
    while (audit.Step()) {
      changes.push_back({audit.Integer(0),
                         audit.Text(1),
                         {audit.Text(2), audit.Text(3)},
                         audit.Integer(6) ? std::nullopt : std::optional(audit.Text(4)),
                         Numbers(audit.Text(5))});
    }
  }
  ClinicAssignments assignments(clinic);
  const std::string workstation = clinic.User();
  for (const Change& change : changes) {
    std::vector<ClinicRowKey> rows;
    for (const std::int64_t number : change.rows)
      rows.push_back({workstation, file, number});
    assignments.Assign(rows, change.patient, change.actor, change.madeAt);
    // Moved after each change, so a failure at the third of five leaves two marked and the next
    // send resumes at the third.
    SetMark("fAuditMark", std::to_string(change.number));
  }
  return static_cast<std::int64_t>(changes.size());
}

// Assigns the rows each changed patient has now to its present identifier, so a new identifier
// takes its rows along. Running after SendAssignments, it lets the current local state have the
// last word.
void ClinicRegister::KeepTheirResults(PgConnection& clinic, const std::string& file,
                                      const std::vector<Patient>& changed) {
  const Actor actor = ThisActor();
  PatientAssignments local(local_, actor);
  ClinicAssignments store(clinic);
  const std::string workstation = clinic.User();
  const std::string now = LocalNowText("%Y-%m-%d %H:%M:%S");
  for (const Patient& patient : changed) {
    std::vector<ClinicRowKey> rows;
    for (const std::int64_t number : local.RowsOf(patient.id))
      rows.push_back({workstation, file, number});
    if (!rows.empty()) store.Assign(rows, patient.identifier, actor, now);
  }
}

ClinicTaken ClinicRegister::Take(PgConnection& clinic) {
  if (!active_) return {};
  std::string takeFrom;
  {
    Statement from(local_, "SELECT fTakeFrom FROM Clinic_Patient_Sent WHERE fStore = ?");
    from.Bind(1, store_);
    from.Step();
    takeFrom = from.Text(0);
  }
  // One statement, one snapshot: every transaction below its oldest running one is seen in it,
  // and the next take looks again from there. The first column is the snapshot's; a row without
  // a patient says that none changed.
  const PgResult rows =
      clinic.Execute("SELECT pg_snapshot_xmin(pg_current_snapshot())::text, " + ColumnList() +
                         " FROM (SELECT 1) one LEFT JOIN clinic_patients ON changed_in >= $1::xid8",
                     {takeFrom});
  // If transaction 100 still runs while 105 has committed, this is 100: the next take finds what
  // 100 wrote and reads the patients of 105 a second time. The LEFT JOIN from one constant row
  // guarantees that row 0 exists.
  const std::string next = rows.Text(0, 0);
  std::vector<Patient> taken;
  for (int row = 0; row < rows.Rows(); ++row) {
    if (rows.IsNull(row, 1)) continue;
    Patient patient;
    const auto fields = SentFields(patient);
    for (std::size_t c = 0; c < fields.size(); ++c)
      *fields[c] = rows.Text(row, static_cast<int>(c) + 1);
    taken.push_back(std::move(patient));
  }
  // A few hundred at a time, so that the program's own writes, a download's, never wait long for
  // the file. A part taken before a failure is taken again, alike, by the next take.
  // Nothing changed: the file is not written, and the next take looks from where this one did.
  constexpr std::size_t kPart = 500;
  ClinicTaken done;
  for (std::size_t first = 0; first < taken.size(); first += kPart) {
    Transaction transaction(local_);
    std::vector<Patient> part(
        taken.begin() + static_cast<std::ptrdiff_t>(first),
        taken.begin() + static_cast<std::ptrdiff_t>(std::min(first + kPart, taken.size())));
    // Patients changed here but not yet sent keep their local values; the store's would overwrite
    // the change before it was sent. Read anew for each part, as the program may write between
    // parts.
    const std::set<std::string> unsent = Unsent();
    std::erase_if(part,
                  [&](const Patient& patient) { return unsent.contains(patient.identifier); });
    // Taken before the merge, whose writes fire the logging triggers. Inside this transaction the
    // entries above it are the merge's own, so the DELETE below drops no change made elsewhere.
    const std::int64_t before = LastLogged();
    Statement assigned(local_, "SELECT 1 FROM Result_Patient WHERE fPatientID = ? LIMIT 1");
    const PatientRegister::Merged merged = PatientRegister(local_).Merge(part);
    done.patients += merged.added + static_cast<int>(merged.changed.size());
    for (const std::int64_t id : merged.changed) {
      assigned.Reset();
      assigned.Bind(1, id);
      // Counts a changed patient once if it has at least one result row.
      done.shown += assigned.Step();
    }
    // What the store gave is not sent back to it.
    Statement own(local_, "DELETE FROM Clinic_Patient_Log WHERE fSeq > ?");
    own.Bind(1, before);
    own.Step();
    // Only the last part moves the starting point. With 1200 patients in parts of 500, 500 and
    // 200, a failure in the second leaves it unmoved, and all 1200 are fetched again.
    if (first + kPart >= taken.size()) SetMark("fTakeFrom", next);
    transaction.Commit();
  }
  return done;
}

// Puts this store's marks back to their first values. Until a Send has succeeded, Unsent then
// names every logged patient still in the register, and a Take in between leaves those out.
void ClinicRegister::SendEverythingAgain() {
  if (!active_) return;
  Statement again(local_,
                  "UPDATE Clinic_Patient_Sent SET fPatientMark = 0, fAuditMark = 0, "
                  "fTakeFrom = '0' WHERE fStore = ?");
  again.Bind(1, store_);
  again.Step();
}

// Resets the audit mark for every store in the file, not just this one; the patient marks stay.
void ClinicRegister::SendAssignmentsAgain() {
  if (active_) local_.Execute("UPDATE Clinic_Patient_Sent SET fAuditMark = 0");
}

// The join gives the identifier a patient has now, not the one it had when it was logged.
std::set<std::string> ClinicRegister::Unsent() {
  Statement pending(local_,
                    "SELECT DISTINCT p.fIdentifier FROM Clinic_Patient_Log l JOIN Patient_info p "
                    "ON p.fID = l.fPatientID WHERE l.fSeq > ?");
  pending.Bind(1, Mark("fPatientMark"));
  std::set<std::string> unsent;
  while (pending.Step())
    unsent.insert(pending.Text(0));
  return unsent;
}

}  // namespace tessel
