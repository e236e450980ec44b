#include "store/PatientRegister.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <tuple>

#include "shell/DateTime.h"
#include "shell/Translation.h"
#include "shell/Utf8.h"
#include "store/PatientAuditChain.h"
#include "store/Schema.h"
#include "store/Sqlite.h"

namespace tessel {

namespace {

constexpr std::array<const char*, 4> kGenders = {"unknown", "male", "female", "other"};

constexpr int kFieldCount = static_cast<int>(kPatientFields.size());

// What a patient is read from: its number, its fields in kPatientFields' order, then the meter
// last assigned and when.
const std::string& Columns() {
  static const std::string columns = [] {
    std::string list = "fID";
    for (const PatientField& field : kPatientFields) {
      const std::string column(field.localColumn);
      list +=
          ", " + (field.kind == PatientFieldKind::Date ? "substr(" + column + ", 1, 10)" : column);
    }
    return list + ", fLast_transfer_meter, substr(fLast_transfer_date, 1, 19)";
  }();
  return columns;
}

// The parameters of a patient's writes: its fields are 1 to kFieldCount in kPatientFields'
// order, then these.
constexpr int kFullName = kFieldCount + 1;
constexpr int kNumber = kFieldCount + 2;
constexpr int kProvider = kFieldCount + 3;  // an insert's only
constexpr int kWritten = kFieldCount + 4;

std::string Parameter(int n) {
  return "?" + std::to_string(n);
}

// OR FAIL: a write whose trigger logs it would otherwise keep a statement journal, whose every
// page the cipher encrypts, five times the write itself; a write that fails throws, and its
// transaction is rolled back whole.
const std::string& InsertSql() {
  static const std::string sql = [] {
    std::string columns, values;
    for (int i = 0; i < kFieldCount; ++i) {
      columns += std::string(kPatientFields[static_cast<std::size_t>(i)].localColumn) + ", ";
      values += Parameter(i + 1) + ", ";
    }
    return "INSERT OR FAIL INTO Patient_info (" + columns +
           "fFullName, fID, fProviderID, fCreateDate, fUpdateDate) VALUES (" + values +
           Parameter(kFullName) + ", " + Parameter(kNumber) + ", " + Parameter(kProvider) + ", " +
           Parameter(kWritten) + ", " + Parameter(kWritten) + ")";
  }();
  return sql;
}

const std::string& UpdateSql() {
  static const std::string sql = [] {
    std::string set;
    for (int i = 0; i < kFieldCount; ++i)
      set += std::string(kPatientFields[static_cast<std::size_t>(i)].localColumn) + " = " +
             Parameter(i + 1) + ", ";
    return "UPDATE OR FAIL Patient_info SET " + set + "fFullName = " + Parameter(kFullName) +
           ", fUpdateDate = " + Parameter(kWritten) + " WHERE fID = " + Parameter(kNumber);
  }();
  return sql;
}

std::string TextOf(const Statement& row, int column) {
  return row.IsNull(column) ? std::string() : row.Text(column);
}

Patient ReadPatient(const Statement& row) {
  Patient patient;
  patient.id = row.Integer(0);
  int column = 1;
  for (const PatientField& field : kPatientFields) {
    std::string& value = patient.*field.member;
    if (field.kind == PatientFieldKind::Gender) {
      value = row.IsNull(column) ? std::string() : GenderCode(row.Integer(column));
    } else {
      value = TextOf(row, column);
    }
    ++column;
  }
  patient.lastMeter = TextOf(row, column);
  patient.lastTransfer = TextOf(row, column + 1);
  return patient;
}

std::size_t Characters(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++count)
    NextCharacter(text, i);
  return count;
}

// Control characters (C0, DEL, C1) and the bidirectional controls, which make a name read
// otherwise than it is stored ("Eve\u202Egnp.exe").
bool IsControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x061C || c == 0x200E || c == 0x200F ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// A field's text as the register keeps it: valid UTF-8, no control characters, no blanks around
// it, at most size characters (the column's).
std::string CheckedText(const std::string& text, PatientError::Reason tooLong, std::size_t size) {
  std::string kept = Utf8Text(text);
  for (std::size_t i = 0; i < kept.size();) {
    if (IsControl(NextCharacter(kept, i)))
      throw PatientError(PatientError::Reason::ControlCharacter);
  }
  const auto blank = [](char c) { return c == ' '; };
  kept.erase(kept.begin(), std::find_if_not(kept.begin(), kept.end(), blank));
  kept.erase(std::find_if_not(kept.rbegin(), kept.rend(), blank).base(), kept.end());
  if (Characters(kept) > size) throw PatientError(tooLong);
  return kept;
}

// A birth date or a gender nobody gave is stored as none, not guessed.
void CheckDate(const std::string& date) {
  if (date.empty()) return;
  int year = 0, month = 0, day = 0;
  char end = 0;
  if (date.size() != 10 ||
      std::sscanf(date.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &end) != 3 || year < 1900 ||
      !IsValidDate(year, month, day))
    throw PatientError(PatientError::Reason::BirthDate);
  if (date > LocalNowText("%Y-%m-%d")) throw PatientError(PatientError::Reason::FutureBirthDate);
}

// The patient as stored: every field checked, or PatientError saying which does not fit.
Patient Checked(Patient patient) {
  for (const PatientField& field : kPatientFields) {
    std::string& value = patient.*field.member;
    switch (field.kind) {
      case PatientFieldKind::Text:
        value = CheckedText(value, *field.tooLong, field.length);
        break;
      case PatientFieldKind::Date:
        CheckDate(value);
        break;
      case PatientFieldKind::Gender:
        if (!value.empty() && !StoredGender(value))
          throw PatientError(PatientError::Reason::Gender);
        break;
    }
    if (field.missing && value.empty()) throw PatientError(*field.missing);
  }
  if (Characters(patient.FullName()) > 50)
    throw PatientError(PatientError::Reason::WholeNameTooLong);
  return patient;
}

// Binds the fields and the full name, as InsertSql and UpdateSql take them.
void BindFields(Statement& statement, const Patient& patient) {
  int index = 1;
  for (const PatientField& field : kPatientFields) {
    const std::string& value = patient.*field.member;
    if (value.empty()) {
      statement.BindNull(index);
    } else if (field.kind == PatientFieldKind::Date) {
      statement.Bind(index, value + " 00:00:00.000");
    } else if (field.kind == PatientFieldKind::Gender) {
      statement.Bind(index, *StoredGender(value));
    } else {
      statement.Bind(index, value);
    }
    ++index;
  }
  statement.Bind(kFullName, patient.FullName());
}

// Runs a statement that writes a patient; another patient's identifier is said as such.
void WritePatient(Statement& statement, const Patient& patient) {
  try {
    statement.Step();
  } catch (const DatabaseError& error) {
    if (error.Code() != 2067)  // SQLITE_CONSTRAINT_UNIQUE
      throw;
    throw PatientError(PatientError::Reason::TakenIdentifier, patient.identifier);
  }
}

// The register's writes, prepared once for every patient written in one transaction: a take of
// many patients prepares two statements, not two per patient.
class PatientWrites {
 public:
  explicit PatientWrites(Database& db)
      : db_(db),
        insert_(db, InsertSql()),
        update_(db, UpdateSql()),
        now_(LocalNowText("%Y-%m-%d %H:%M:%S.000")) {}

  // Adds a checked patient under the next number, which it gives.
  std::int64_t Insert(Patient patient) {
    if (!next_) {
      Statement last(db_, "SELECT coalesce(max(fID), 0) FROM Patient_info");
      last.Step();
      next_ = std::max<std::int64_t>(1, last.Integer(0) + 1);
    }
    patient.id = *next_;
    insert_.Reset();
    BindFields(insert_, patient);
    insert_.Bind(kNumber, patient.id);
    insert_.Bind(kProvider, kSystemProvider);
    insert_.Bind(kWritten, now_);
    WritePatient(insert_, patient);
    return (*next_)++;
  }

  // Rewrites the checked patient of patient.id; PatientError for an unknown one.
  void Rewrite(const Patient& patient) {
    update_.Reset();
    BindFields(update_, patient);
    update_.Bind(kNumber, patient.id);
    update_.Bind(kWritten, now_);
    WritePatient(update_, patient);
    if (db_.Changes() == 0)
      throw PatientError(PatientError::Reason::UnknownPatient, std::to_string(patient.id));
  }

 private:
  Database& db_;
  Statement insert_;
  Statement update_;
  const std::string now_;
  std::optional<std::int64_t> next_;  // read at the first insert
};

}  // namespace

bool HasPatientRegister(Database& db) {
  Statement table(db,
                  "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'Patient_Audit'");
  return table.Step();
}

std::int64_t PatientRegister::Add(Patient patient) {
  patient = Checked(std::move(patient));
  Transaction transaction(db_);
  const std::int64_t id = PatientWrites(db_).Insert(patient);
  transaction.Commit();
  return id;
}

void PatientRegister::Update(const Patient& patient) {
  const Patient checked = Checked(patient);
  Transaction transaction(db_);
  if (FromEhr(patient.id)) throw PatientError(PatientError::Reason::FromTheEhr);
  PatientWrites(db_).Rewrite(checked);
  transaction.Commit();
}

PatientRegister::Taken PatientRegister::TakeFromEhr(Patient patient, const std::string& when) {
  Patient checked = Checked(std::move(patient));
  Transaction transaction(db_);
  Taken taken;
  PatientWrites writes(db_);
  if (const std::optional<Patient> known = ByIdentifier(checked.identifier)) {
    checked.id = known->id;
    checked.lastMeter = known->lastMeter;
    checked.lastTransfer = known->lastTransfer;
    if (!SameFields(checked, *known)) writes.Rewrite(checked);
    taken.id = known->id;
  } else {
    taken.id = writes.Insert(checked);
    taken.added = true;
  }
  Statement mark(db_, "INSERT OR REPLACE INTO Patient_Source VALUES (?1, 'ehr', ?2)");
  mark.Bind(1, taken.id);
  mark.Bind(2, when);
  mark.Step();
  transaction.Commit();
  return taken;
}

std::optional<std::string> PatientRegister::FromEhr(std::int64_t id) {
  Statement source(db_, "SELECT fRead FROM Patient_Source WHERE fPatientID = ?1");
  source.Bind(1, id);
  if (!source.Step()) return std::nullopt;
  return source.Text(0);
}

PatientRegister::Merged PatientRegister::Merge(const std::vector<Patient>& patients) {
  Merged merged;
  Statement lookUp(db_, "SELECT " + Columns() +
                            " FROM Patient_info WHERE fProviderID = ?1 AND fIdentifier = ?2");
  PatientWrites writes(db_);
  for (const Patient& patient : patients) {
    Patient checked;
    try {
      checked = Checked(patient);
    } catch (const PatientError&) {
      continue;
    }
    lookUp.Reset();
    lookUp.Bind(1, kSystemProvider);
    lookUp.Bind(2, checked.identifier);
    const std::optional<Patient> known =
        lookUp.Step() ? std::optional(ReadPatient(lookUp)) : std::nullopt;
    if (!known) {
      writes.Insert(checked);
      ++merged.added;
      continue;
    }
    checked.id = known->id;
    checked.lastMeter = known->lastMeter;
    checked.lastTransfer = known->lastTransfer;
    if (SameFields(checked, *known)) continue;
    writes.Rewrite(checked);
    merged.changed.push_back(checked.id);
  }
  return merged;
}

std::vector<Patient> PatientRegister::Select(const std::string& where,
                                             const std::vector<std::string>& values, int limit) {
  Statement select(db_, "SELECT " + Columns() + " FROM Patient_info WHERE fProviderID = ?1" +
                            where + " ORDER BY fLastName, fFirstName, fID LIMIT ?2");
  select.Bind(1, kSystemProvider);
  select.Bind(2, static_cast<std::int64_t>(limit));
  for (std::size_t i = 0; i < values.size(); ++i)
    select.Bind(static_cast<int>(i) + 3, values[i]);
  std::vector<Patient> patients;
  while (select.Step())
    patients.push_back(ReadPatient(select));
  return patients;
}

std::vector<Patient> PatientRegister::All() {
  // Read in the file's order and sorted here: in the name index's order every row would be a
  // page of its own to decrypt, over a long register many times over.
  Statement select(db_, "SELECT " + Columns() + " FROM Patient_info WHERE fProviderID = ?1");
  select.Bind(1, kSystemProvider);
  std::vector<Patient> patients;
  while (select.Step())
    patients.push_back(ReadPatient(select));
  std::sort(patients.begin(), patients.end(), ByName);
  return patients;
}

std::vector<Patient> PatientRegister::Assigned() {
  return Select(" AND fID IN (SELECT fPatientID FROM Result_Patient)", {}, -1);
}

std::optional<Patient> PatientRegister::ById(std::int64_t id) {
  auto found = Select(" AND fID = ?3", {std::to_string(id)}, 1);
  if (found.empty()) return std::nullopt;
  return found.front();
}

std::optional<Patient> PatientRegister::ByIdentifier(const std::string& identifier) {
  auto found = Select(" AND fIdentifier = ?3", {identifier}, 1);
  if (found.empty()) return std::nullopt;
  return found.front();
}

bool ByName(const Patient& a, const Patient& b) {
  return std::tie(a.last, a.first, a.id) < std::tie(b.last, b.first, b.id);
}

std::string GenderCode(std::int64_t stored) {
  return stored >= 0 && stored < static_cast<std::int64_t>(kGenders.size())
             ? kGenders[static_cast<std::size_t>(stored)]
             : "unknown";
}

std::optional<std::int64_t> StoredGender(const std::string& code) {
  const auto found = std::find(kGenders.begin(), kGenders.end(), code);
  if (found == kGenders.end()) return std::nullopt;
  return found - kGenders.begin();
}

}  // namespace tessel
