#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "shell/UserTextMarks.h"

namespace tessel {

class Database;
class UserTexts;

// The patient register's place in the local file (UpgradeLocalFile adds it): the table
// Patient_info gains the clinic's identifier of each patient (unique) and its system, and the
// tables Result_Patient (which patient a result row is of, by the row's number) and Patient_Audit
// (every change of a row's patient, kept for good) are added.
// Whether the file has the register; a file of an older shape opened only for reading may lack it.
bool HasPatientRegister(Database& db);

// A patient as the register keeps one. Texts are UTF-8.
struct Patient {
  std::int64_t id = 0;     // Patient_info.fID, given when the patient is added
  std::string identifier;  // the clinic's identifier (medical record number)
  std::string system;      // the URI of the identifier's system
  std::string first, middle, last;
  std::string birthDate;  // YYYY-MM-DD, "" when not given
  std::string gender;     // FHIR's: "female", "male", "other" or "unknown"; "" when not given
  std::string phone, email;
  std::string lastMeter;     // the meter whose results were last assigned to the patient, or ""
  std::string lastTransfer;  // when those results were transferred ("YYYY-MM-DD HH:MM:SS"), or ""

  // The names given, in the order of their script: first, middle and last name separated by
  // blanks; a family name in the Han, kana or Hangul scripts first ("王小明").
  std::string FullName() const;
  // The full name and, in brackets, the identifier: "Anna Schmidt (MRN-0042)".
  std::string NameAndIdentifier() const { return FullName() + " (" + identifier + ")"; }
};

// A patient, or a row's patient, that cannot be added or changed as asked. what() is English.
class PatientError : public std::runtime_error {
  TESSEL_USER_TEXTS(TesselHB)

 public:
  enum class Reason {
    NoIdentifier,
    NoLastName,
    IdentifierTooLong,
    SystemTooLong,
    FirstNameTooLong,
    MiddleNameTooLong,
    LastNameTooLong,
    WholeNameTooLong,
    PhoneTooLong,
    EmailTooLong,
    ControlCharacter,
    BirthDate,
    FutureBirthDate,
    Gender,
    TakenIdentifier,  // argument: the identifier
    UnknownPatient,   // argument: the patient's number
    UnknownRow,       // argument: the row's number
  };

  explicit PatientError(Reason reason, std::string argument = {});
  Reason GetReason() const { return reason_; }
  // The words in the user's language.
  std::string Said(const UserTexts& texts) const;

 private:
  static const char* English(Reason reason);

  Reason reason_;
  std::string argument_;
};

// The register's patients. One connection, one thread.
class PatientRegister {
 public:
  explicit PatientRegister(Database& db) : db_(db) {}

  // Adds the patient and gives its id. Throws PatientError for an identifier another patient has,
  // or for a field that is missing or does not fit (name, birth date, gender, lengths); throws
  // DatabaseError.
  std::int64_t Add(Patient patient);
  // Changes the patient of patient.id, the same checks as Add. Throws PatientError for an
  // unknown id too.
  void Update(const Patient& patient);
  // Takes patients known elsewhere by their identifier, within the caller's transaction: a new
  // identifier is added, a known one gets the fields of the patient (but keeps its number and
  // the meter last assigned). A patient whose fields do not fit, as Add checks them, is left out.
  // Throws DatabaseError.
  struct Merged {
    int added = 0;
    std::vector<std::int64_t> changed;  // the numbers of the known patients changed
  };
  Merged Merge(const std::vector<Patient>& patients);
  // Every patient, by last and first name.
  std::vector<Patient> All();
  // The patients that result rows have.
  std::vector<Patient> Assigned();
  std::optional<Patient> ById(std::int64_t id);
  std::optional<Patient> ByIdentifier(const std::string& identifier);

 private:
  std::vector<Patient> Select(const std::string& where, const std::vector<std::string>& values,
                              int limit);
  // Adds or rewrites a checked patient, within a transaction; Insert gives the new id.
  std::int64_t Insert(Patient patient);
  void Rewrite(const Patient& patient);

  Database& db_;
};

// The register's order: by last name, first name, then number.
bool ByName(const Patient& a, const Patient& b);

// The FHIR gender of the stored small integer, and back: 0 unknown, 1 male, 2 female, 3 other.
std::string GenderCode(std::int64_t stored);
std::optional<std::int64_t> StoredGender(const std::string& code);

}  // namespace tessel
