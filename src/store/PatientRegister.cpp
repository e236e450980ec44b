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

constexpr char kColumns[] =
    "fID, fIdentifier, fIdentifierSystem, fFirstName, fMiddleName, fLastName, "
    "substr(fBirthDate, 1, 10), fGender, fPhone, fEmail, fLast_transfer_meter, "
    "substr(fLast_transfer_date, 1, 19)";

std::string TextOf(const Statement& row, int column) {
  return row.IsNull(column) ? std::string() : row.Text(column);
}

Patient ReadPatient(const Statement& row) {
  Patient patient;
  patient.id = row.Integer(0);
  patient.identifier = TextOf(row, 1);
  patient.system = TextOf(row, 2);
  patient.first = TextOf(row, 3);
  patient.middle = TextOf(row, 4);
  patient.last = TextOf(row, 5);
  patient.birthDate = TextOf(row, 6);
  patient.gender = row.IsNull(7) ? std::string() : GenderCode(row.Integer(7));
  patient.phone = TextOf(row, 8);
  patient.email = TextOf(row, 9);
  patient.lastMeter = TextOf(row, 10);
  patient.lastTransfer = TextOf(row, 11);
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

// Whether the text begins with a character of the Han, kana or Hangul scripts.
bool IsEastAsian(std::string_view text) {
  if (text.empty()) return false;
  std::size_t at = 0;
  const char32_t c = NextCharacter(text, at);
  return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0x9FFF) ||
         (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0x20000 && c <= 0x3FFFF);
}

// A field's text as the register keeps it: valid UTF-8, no control characters, no blanks around
// it, at most size characters (the column's).
std::string Checked(const std::string& text, PatientError::Reason tooLong, std::size_t size) {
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

// The patient as stored: every field checked, or PatientError saying which does not fit.
Patient Checked(Patient patient) {
  using enum PatientError::Reason;
  patient.identifier = Checked(patient.identifier, IdentifierTooLong, 64);
  if (patient.identifier.empty()) throw PatientError(NoIdentifier);
  patient.system = Checked(patient.system, SystemTooLong, 255);
  patient.first = Checked(patient.first, FirstNameTooLong, 30);
  patient.middle = Checked(patient.middle, MiddleNameTooLong, 30);
  patient.last = Checked(patient.last, LastNameTooLong, 30);
  if (patient.last.empty()) throw PatientError(NoLastName);
  if (Characters(patient.FullName()) > 50) throw PatientError(WholeNameTooLong);
  int year = 0, month = 0, day = 0;
  char end = 0;
  // A birth date or a gender nobody gave is stored as none, not guessed.
  if (!patient.birthDate.empty() &&
      (patient.birthDate.size() != 10 ||
       std::sscanf(patient.birthDate.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &end) != 3 ||
       year < 1900 || !IsValidDate(year, month, day)))
    throw PatientError(BirthDate);
  if (patient.birthDate > LocalNowText("%Y-%m-%d")) throw PatientError(FutureBirthDate);
  if (!patient.gender.empty() && !StoredGender(patient.gender)) throw PatientError(Gender);
  patient.phone = Checked(patient.phone, PhoneTooLong, 30);
  patient.email = Checked(patient.email, EmailTooLong, 30);
  return patient;
}

void BindFields(Statement& statement, const Patient& patient) {
  const auto bindText = [&](int index, const std::string& text) {
    if (text.empty()) {
      statement.BindNull(index);
    } else {
      statement.Bind(index, text);
    }
  };
  statement.Bind(1, patient.identifier);
  bindText(2, patient.system);
  bindText(3, patient.first);
  bindText(4, patient.middle);
  statement.Bind(5, patient.last);
  statement.Bind(6, patient.FullName());
  if (patient.birthDate.empty()) {
    statement.BindNull(7);
  } else {
    statement.Bind(7, patient.birthDate + " 00:00:00.000");
  }
  if (const auto gender = StoredGender(patient.gender)) {
    statement.Bind(8, *gender);
  } else {
    statement.BindNull(8);
  }
  bindText(9, patient.phone);
  bindText(10, patient.email);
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

}  // namespace

PatientError::PatientError(Reason reason, std::string argument)
    : std::runtime_error(WithArguments(English(reason), {argument})),
      reason_(reason),
      argument_(std::move(argument)) {}

std::string PatientError::Said(const UserTexts& texts) const {
  return WithArguments(texts.LangText(English(reason_)), {argument_});
}

const char* PatientError::English(Reason reason) {
  switch (reason) {
    case Reason::NoIdentifier:
      return USER_TEXT("A patient needs an identifier.");
    case Reason::NoLastName:
      return USER_TEXT("A patient needs a last name.");
    case Reason::IdentifierTooLong:
      return USER_TEXT("The identifier is longer than 64 characters.");
    case Reason::SystemTooLong:
      return USER_TEXT("The identifier's system is longer than 255 characters.");
    case Reason::FirstNameTooLong:
      return USER_TEXT("The first name is longer than 30 characters.");
    case Reason::MiddleNameTooLong:
      return USER_TEXT("The middle name is longer than 30 characters.");
    case Reason::LastNameTooLong:
      return USER_TEXT("The last name is longer than 30 characters.");
    case Reason::WholeNameTooLong:
      return USER_TEXT("The whole name is longer than 50 characters.");
    case Reason::PhoneTooLong:
      return USER_TEXT("The phone number is longer than 30 characters.");
    case Reason::EmailTooLong:
      return USER_TEXT("The e-mail address is longer than 30 characters.");
    case Reason::ControlCharacter:
      return USER_TEXT(
          "A patient's texts hold no control characters, such as tabs or line breaks.");
    case Reason::BirthDate:
      return USER_TEXT("The birth date is no date of the form YYYY-MM-DD from 1900 on.");
    case Reason::FutureBirthDate:
      return USER_TEXT("The birth date lies in the future.");
    case Reason::Gender:
      return USER_TEXT("The gender is female, male, other or unknown.");
    case Reason::TakenIdentifier:
      return USER_TEXT("The identifier %1 belongs to another patient already.");
    case Reason::UnknownPatient:
      return USER_TEXT("No patient has the number %1.");
    case Reason::UnknownRow:
      return USER_TEXT("No result has the number %1.");
  }
  return "";
}

bool HasPatientRegister(Database& db) {
  Statement table(db,
                  "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'Patient_Audit'");
  return table.Step();
}

std::string Patient::FullName() const {
  // Names in the Han, kana and Hangul scripts are written family name first, and two such parts
  // without a blank between them: "王小明".
  const bool familyFirst = IsEastAsian(last);
  const std::string* parts[] = {familyFirst ? &last : &first, familyFirst ? &first : &middle,
                                familyFirst ? &middle : &last};
  std::string name;
  for (const std::string* part : parts) {
    if (part->empty()) continue;
    if (!name.empty() && !(familyFirst && IsEastAsian(*part) && IsEastAsian(name))) name += ' ';
    name += *part;
  }
  return name;
}

std::int64_t PatientRegister::Add(Patient patient) {
  patient = Checked(std::move(patient));
  Transaction transaction(db_);
  const std::int64_t id = Insert(patient);
  transaction.Commit();
  return id;
}

void PatientRegister::Update(const Patient& patient) {
  const Patient checked = Checked(patient);
  Transaction transaction(db_);
  Rewrite(checked);
  transaction.Commit();
}

PatientRegister::Merged PatientRegister::Merge(const std::vector<Patient>& patients) {
  Merged merged;
  Statement lookUp(db_, std::string("SELECT ") + kColumns +
                            " FROM Patient_info WHERE fProviderID = ?1 AND fIdentifier = ?2");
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
      Insert(checked);
      ++merged.added;
      continue;
    }
    checked.id = known->id;
    checked.lastMeter = known->lastMeter;
    checked.lastTransfer = known->lastTransfer;
    if (std::tie(checked.system, checked.first, checked.middle, checked.last, checked.birthDate,
                 checked.gender, checked.phone, checked.email) ==
        std::tie(known->system, known->first, known->middle, known->last, known->birthDate,
                 known->gender, known->phone, known->email))
      continue;
    Rewrite(checked);
    merged.changed.push_back(checked.id);
  }
  return merged;
}

std::int64_t PatientRegister::Insert(Patient patient) {
  Statement next(db_, "SELECT coalesce(max(fID), 0) + 1 FROM Patient_info");
  next.Step();
  patient.id = std::max<std::int64_t>(1, next.Integer(0));
  Statement insert(db_,
                   "INSERT INTO Patient_info (fIdentifier, fIdentifierSystem, fFirstName, "
                   "fMiddleName, fLastName, fFullName, fBirthDate, fGender, fPhone, fEmail, fID, "
                   "fProviderID, fCreateDate, fUpdateDate) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, "
                   "?9, ?10, ?11, ?12, ?13, ?13)");
  BindFields(insert, patient);
  insert.Bind(11, patient.id);
  insert.Bind(12, kSystemProvider);
  insert.Bind(13, LocalNowText("%Y-%m-%d %H:%M:%S.000"));
  WritePatient(insert, patient);
  return patient.id;
}

void PatientRegister::Rewrite(const Patient& patient) {
  Statement update(db_,
                   "UPDATE Patient_info SET fIdentifier = ?1, fIdentifierSystem = ?2, fFirstName "
                   "= ?3, fMiddleName = ?4, fLastName = ?5, fFullName = ?6, fBirthDate = ?7, "
                   "fGender = ?8, fPhone = ?9, fEmail = ?10, fUpdateDate = ?12 WHERE fID = ?11");
  BindFields(update, patient);
  update.Bind(11, patient.id);
  update.Bind(12, LocalNowText("%Y-%m-%d %H:%M:%S.000"));
  WritePatient(update, patient);
  if (db_.Changes() == 0)
    throw PatientError(PatientError::Reason::UnknownPatient, std::to_string(patient.id));
}

std::vector<Patient> PatientRegister::Select(const std::string& where,
                                             const std::vector<std::string>& values, int limit) {
  Statement select(db_, std::string("SELECT ") + kColumns +
                            " FROM Patient_info WHERE fProviderID = ?1" + where +
                            " ORDER BY fLastName, fFirstName, fID LIMIT ?2");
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
  Statement select(db_,
                   std::string("SELECT ") + kColumns + " FROM Patient_info WHERE fProviderID = ?1");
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
