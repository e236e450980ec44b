#include "clinic/ClinicRegister.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "clinic/ClinicAssignments.h"
#include "clinic/ClinicSchema.h"
#include "clinic/PgTransaction.h"
#include "clinic/Postgres.h"
#include "shell/DateTime.h"
#include "store/LocalFile.h"
#include "store/PatientAssignments.h"
#include "store/PatientRegister.h"
#include "store/Sqlite.h"

namespace tessel {

namespace {

// A patient's fields as one text, kept until the user chooses; no field holds the separator.
constexpr char kApart = '\x1f';

std::string Joined(const Patient& patient) {
  std::string text;
  for (const PatientField& field : kPatientFields) {
    if (&field != &kPatientFields.front()) text += kApart;
    text += patient.*field.member;
  }
  return text;
}

Patient Split(const std::string& text) {
  Patient patient;
  std::size_t at = 0;
  for (const PatientField& field : kPatientFields) {
    const std::size_t end = std::min(text.find(kApart, at), text.size());
    patient.*field.member = text.substr(at, end - at);
    at = end + 1;
  }
  return patient;
}

// The patient of a row of the store's answer, its fields from column first on in
// kPatientFields' order.
Patient PatientOf(const PgResult& result, int row, int first) {
  Patient patient;
  int column = first;
  for (const PatientField& field : kPatientFields)
    patient.*field.member = result.Text(row, column++);
  return patient;
}

// The store's patient columns, in kPatientFields' order: the identifier first.
std::string ColumnList() {
  std::string list;
  for (const PatientField& field : kPatientFields)
    list += (list.empty() ? "" : ", ") + std::string(field.clinicColumn);
  return list;
}

// The upsert of a batch of patients, each column an array parameter. A patient the store holds as
// it is sent is not written again: a patient taken from the store and sent back ends the round.
std::string Upsert() {
  std::string arrays, set, stored, sent;
  for (std::size_t i = 0; i < kPatientFields.size(); ++i) {
    const std::string column(kPatientFields[i].clinicColumn);
    arrays += (i ? ", $" : "$") + std::to_string(i + 1) + "::text[]";
    if (i == 0) continue;
    const std::string comma = i > 1 ? ", " : "";
    set += comma + column + " = EXCLUDED." + column;
    stored += comma + "clinic_patients." + column;
    sent += comma + "EXCLUDED." + column;
  }
  return "INSERT INTO clinic_patients (" + ColumnList() + ") SELECT * FROM unnest(" + arrays +
         ") ON CONFLICT (identifier) DO UPDATE SET " + set + " WHERE (" + stored +
         ") IS DISTINCT FROM (" + sent + ")";
}

std::vector<std::int64_t> Numbers(const std::string& list) {
  std::vector<std::int64_t> numbers;
  std::istringstream words(list);
  for (std::int64_t number; words >> number;)
    numbers.push_back(number);
  return numbers;
}

}  // namespace

ClinicRegister::ClinicRegister(Database& local, std::string store)
    : local_(local),
      store_(std::move(store)),
      marks_(local_, store_),
      active_(LocalFileShape(local_) >= kLocalFileShape) {}

std::int64_t ClinicRegister::LastLogged() {
  Statement last(local_, "SELECT coalesce(max(fSeq), 0) FROM Clinic_Patient_Log");
  last.Step();
  return last.Integer(0);
}

std::int64_t ClinicRegister::Waiting() {
  if (!active_) return 0;
  Statement waiting(local_,
                    "SELECT (SELECT count(DISTINCT fPatientID) FROM Clinic_Patient_Log WHERE "
                    "fSeq > ?1) + (SELECT count(*) FROM Patient_Audit WHERE fID > ?2)");
  waiting.Bind(1, marks_.Mark(OutboxKind::ClinicPatients));
  waiting.Bind(2, marks_.Mark(OutboxKind::ClinicAssignments));
  waiting.Step();
  return waiting.Integer(0);
}

ClinicRegisterSent ClinicRegister::Send(PgConnection& clinic, const std::string& file) {
  if (!active_) return {};
  const std::int64_t from = marks_.Mark(OutboxKind::ClinicPatients);
  const std::int64_t upTo = LastLogged();
  const std::vector<Patient> changed = upTo > from ? Changed(from, upTo) : std::vector<Patient>();
  const std::int64_t conflicts = SendPatients(clinic, changed);
  const std::int64_t changes = SendAssignments(clinic, file);
  KeepTheirResults(clinic, file, changed);
  if (upTo > from) marks_.Confirm(OutboxKind::ClinicPatients, upTo);
  return {static_cast<std::int64_t>(changed.size()) - conflicts, changes, conflicts};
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
    if (auto patient = patients.ById(id)) changed.push_back(std::move(*patient));
  }
  // In one order at every workstation, so that two sending the same patients wait rather than
  // deadlock.
  std::sort(changed.begin(), changed.end(),
            [](const Patient& a, const Patient& b) { return a.identifier < b.identifier; });
  return changed;
}

std::int64_t ClinicRegister::SendPatients(PgConnection& clinic, const std::vector<Patient>& sent) {
  if (sent.empty()) return 0;
  constexpr std::size_t kBatch = 1000;
  const std::string upsert = Upsert() + " RETURNING identifier, version";
  std::map<std::string, std::int64_t> versions;  // the store's, as the commit leaves them
  std::vector<ClinicPatientConflict> conflicts;
  PgTransaction sending(clinic);
  for (std::size_t first = 0; first < sent.size(); first += kBatch) {
    const std::vector<Patient> batch(
        sent.begin() + static_cast<std::ptrdiff_t>(first),
        sent.begin() + static_cast<std::ptrdiff_t>(std::min(sent.size(), first + kBatch)));
    std::vector<std::string> identifiers;
    for (const Patient& patient : batch)
      identifiers.push_back(patient.identifier);
    // The store's patients are held until the commit: nobody changes them between the look
    // and the write.
    const PgResult stored = clinic.Execute(
        "SELECT version, " + ColumnList() +
            " FROM clinic_patients WHERE identifier = ANY($1::text[]) ORDER BY identifier FOR "
            "UPDATE",
        {PgArray(identifiers)});
    std::map<std::string, std::pair<std::int64_t, Patient>> held;
    for (int row = 0; row < stored.Rows(); ++row) {
      Patient patient = PatientOf(stored, row, 1);
      const std::string identifier = patient.identifier;
      held[identifier] = {std::stoll(stored.Text(row, 0)), std::move(patient)};
    }
    std::vector<std::vector<std::string>> columns(kPatientFields.size());
    for (const Patient& patient : batch) {
      if (const auto at = held.find(patient.identifier); at != held.end()) {
        const auto& [version, theirs] = at->second;
        const std::optional<std::int64_t> base = VersionOf(patient.identifier);
        // A change made on an older version than the store's, of a patient the store holds
        // otherwise, would overwrite a newer change: the user chooses.
        if (base && *base != version && !SameFields(patient, theirs)) {
          conflicts.push_back({patient, theirs, version});
          continue;
        }
      }
      for (std::size_t c = 0; c < columns.size(); ++c)
        columns[c].push_back(patient.*kPatientFields[c].member);
    }
    // A patient the store holds as sent is not written: its version stays the store's.
    for (const auto& [identifier, kept] : held)
      versions[identifier] = kept.first;
    if (columns.front().empty()) continue;
    std::vector<std::optional<std::string>> parameters;
    for (const std::vector<std::string>& column : columns)
      parameters.push_back(PgArray(column));
    const PgResult written = clinic.Execute(upsert, parameters);
    for (int row = 0; row < written.Rows(); ++row)
      versions[written.Text(row, 0)] = std::stoll(written.Text(row, 1));
  }
  sending.Commit();
  Transaction transaction(local_);
  // A conflicted patient keeps the version its change was made on, until the user chooses.
  for (const ClinicPatientConflict& conflict : conflicts) {
    versions.erase(conflict.mine.identifier);
    KeepConflict(conflict);
  }
  SetVersions(versions);
  transaction.Commit();
  return static_cast<std::int64_t>(conflicts.size());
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
    Statement audit(local_,
                    "SELECT a.fID, a.fWhen, a.fUser, a.fWorkstation, p.fIdentifier, a.fRows, "
                    "a.fToPatient IS NULL FROM Patient_Audit a LEFT JOIN Patient_info p ON "
                    "p.fID = a.fToPatient WHERE a.fID > ? ORDER BY a.fID");
    audit.Bind(1, marks_.Mark(OutboxKind::ClinicAssignments));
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
    marks_.Confirm(OutboxKind::ClinicAssignments, change.number);
  }
  return static_cast<std::int64_t>(changes.size());
}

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
  const std::string takeFrom = std::to_string(marks_.Mark(OutboxKind::ClinicTakeFrom));
  // One statement, one snapshot: every transaction below its oldest running one is seen in it,
  // and the next take looks again from there. The first column is the snapshot's; a row without
  // a patient says that none changed.
  const PgResult rows =
      clinic.Execute("SELECT pg_snapshot_xmin(pg_current_snapshot())::text, " + ColumnList() +
                         ", version FROM (SELECT 1) one LEFT JOIN clinic_patients ON changed_in "
                         ">= $1::xid8",
                     {takeFrom});
  const std::int64_t next = std::stoll(rows.Text(0, 0));
  std::vector<Patient> taken;
  std::map<std::string, std::int64_t> versions;
  for (int row = 0; row < rows.Rows(); ++row) {
    if (rows.IsNull(row, 1)) continue;
    Patient patient = PatientOf(rows, row, 1);
    versions[patient.identifier] =
        std::stoll(rows.Text(row, static_cast<int>(kPatientFields.size()) + 1));
    taken.push_back(std::move(patient));
  }
  // A few thousand at a time (76 ms at most at 100,000 patients), with a pause between, so that
  // the program's own writes, a download's, never wait long for the file. A part taken before a
  // failure is taken again, alike, by the next take. Nothing changed: the file is not written, and
  // the next take looks from where this one did.
  constexpr std::size_t kPart = 5000;
  ClinicTaken done;
  for (std::size_t first = 0; first < taken.size(); first += kPart) {
    Transaction transaction(local_);
    std::vector<Patient> part(
        taken.begin() + static_cast<std::ptrdiff_t>(first),
        taken.begin() + static_cast<std::ptrdiff_t>(std::min(first + kPart, taken.size())));
    const std::set<std::string> unsent = Unsent();
    std::erase_if(part,
                  [&](const Patient& patient) { return unsent.contains(patient.identifier); });
    std::map<std::string, std::int64_t> partVersions;
    for (const Patient& patient : part)
      partVersions[patient.identifier] = versions[patient.identifier];
    SetVersions(partVersions);
    Statement assigned(local_, "SELECT 1 FROM Result_Patient WHERE fPatientID = ? LIMIT 1");
    const PatientRegister::Merged merged = MergeTheStores(part);
    done.patients += merged.added + static_cast<int>(merged.changed.size());
    for (const std::int64_t id : merged.changed) {
      assigned.Reset();
      assigned.Bind(1, id);
      done.shown += assigned.Step();
    }
    if (first + kPart >= taken.size()) marks_.Confirm(OutboxKind::ClinicTakeFrom, next);
    transaction.Commit();
    // A pause longer than a waiting writer's retry (Database), so that it gets the file.
    if (first + kPart < taken.size()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done;
}

PatientRegister::Merged ClinicRegister::MergeTheStores(const std::vector<Patient>& patients) {
  const std::int64_t before = LastLogged();
  const PatientRegister::Merged merged = PatientRegister(local_).Merge(patients);
  // What the store gave is not sent back to it.
  Statement own(local_, "DELETE FROM Clinic_Patient_Log WHERE fSeq > ?");
  own.Bind(1, before);
  own.Step();
  return merged;
}

void ClinicRegister::SendEverythingAgain() {
  if (!active_) return;
  for (const OutboxKind kind :
       {OutboxKind::ClinicPatients, OutboxKind::ClinicAssignments, OutboxKind::ClinicTakeFrom})
    marks_.Rewind(kind, 0);
}

std::optional<std::int64_t> ClinicRegister::VersionOf(const std::string& identifier) {
  Statement version(local_,
                    "SELECT fVersion FROM Clinic_Patient_Version WHERE fStore = ? AND "
                    "fIdentifier = ?");
  version.Bind(1, store_);
  version.Bind(2, identifier);
  return version.Step() ? std::optional(version.Integer(0)) : std::nullopt;
}

void ClinicRegister::SetVersions(const std::map<std::string, std::int64_t>& versions) {
  // Prepared once for the lot, and no statement that may replace a row: that would keep a
  // statement journal, every page of it encrypted. A look that finds nothing new writes nothing.
  Statement add(local_,
                "INSERT OR IGNORE INTO Clinic_Patient_Version (fStore, fIdentifier, fVersion) "
                "VALUES (?1, ?2, ?3)");
  Statement set(local_,
                "UPDATE Clinic_Patient_Version SET fVersion = ?3 WHERE fStore = ?1 AND "
                "fIdentifier = ?2 AND fVersion <> ?3");
  for (const auto& [identifier, version] : versions) {
    for (Statement* statement : {&add, &set}) {
      statement->Reset();
      statement->Bind(1, store_);
      statement->Bind(2, identifier);
      statement->Bind(3, version);
      statement->Step();
    }
  }
}

void ClinicRegister::KeepConflict(const ClinicPatientConflict& conflict) {
  Statement keep(local_,
                 "INSERT OR REPLACE INTO Clinic_Patient_Conflict (fStore, fIdentifier, fVersion, "
                 "fTheirs) VALUES (?, ?, ?, ?)");
  keep.Bind(1, store_);
  keep.Bind(2, conflict.mine.identifier);
  keep.Bind(3, conflict.version);
  keep.Bind(4, Joined(conflict.theirs));
  keep.Step();
}

std::vector<ClinicPatientConflict> ClinicRegister::Conflicts() {
  if (!active_) return {};
  std::vector<ClinicPatientConflict> conflicts;
  {
    Statement kept(local_,
                   "SELECT fIdentifier, fVersion, fTheirs FROM Clinic_Patient_Conflict WHERE "
                   "fStore = ? ORDER BY fIdentifier");
    kept.Bind(1, store_);
    while (kept.Step()) {
      ClinicPatientConflict conflict{Patient(), Split(kept.Text(2)), kept.Integer(1)};
      conflict.mine.identifier = kept.Text(0);
      conflicts.push_back(std::move(conflict));
    }
  }
  PatientRegister patients(local_);
  for (ClinicPatientConflict& conflict : conflicts) {
    if (auto mine = patients.ByIdentifier(conflict.mine.identifier)) conflict.mine = *mine;
  }
  return conflicts;
}

void ClinicRegister::Choose(const std::string& identifier, Choice choice) {
  Transaction transaction(local_);
  Statement kept(local_,
                 "SELECT fVersion, fTheirs FROM Clinic_Patient_Conflict WHERE fStore = ? AND "
                 "fIdentifier = ?");
  kept.Bind(1, store_);
  kept.Bind(2, identifier);
  if (!kept.Step()) return;
  const std::int64_t version = kept.Integer(0);
  const Patient theirs = Split(kept.Text(1));
  kept.Reset();
  SetVersions({{identifier, version}});
  if (choice == Choice::Theirs) {
    MergeTheStores({theirs});
  } else if (const auto mine = PatientRegister(local_).ByIdentifier(identifier)) {
    // Sent again, now as a change of the store's version.
    Statement again(local_, "INSERT INTO Clinic_Patient_Log (fPatientID) VALUES (?)");
    again.Bind(1, mine->id);
    again.Step();
  }
  Statement done(local_,
                 "DELETE FROM Clinic_Patient_Conflict WHERE fStore = ? AND fIdentifier = ?");
  done.Bind(1, store_);
  done.Bind(2, identifier);
  done.Step();
  transaction.Commit();
}

std::set<std::string> ClinicRegister::Unsent() {
  Statement pending(local_,
                    "SELECT DISTINCT p.fIdentifier FROM Clinic_Patient_Log l JOIN Patient_info p "
                    "ON p.fID = l.fPatientID WHERE l.fSeq > ?");
  pending.Bind(1, marks_.Mark(OutboxKind::ClinicPatients));
  std::set<std::string> unsent;
  while (pending.Step())
    unsent.insert(pending.Text(0));
  // A patient whose change waits for the user's choice keeps it too.
  Statement conflicted(local_, "SELECT fIdentifier FROM Clinic_Patient_Conflict WHERE fStore = ?");
  conflicted.Bind(1, store_);
  while (conflicted.Step())
    unsent.insert(conflicted.Text(0));
  return unsent;
}

}  // namespace tessel
