#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "shell/UserTextMarks.h"

namespace tessel {

class UserTexts;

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
    FromTheEhr,       // the patient is changed in the EHR, not here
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

// How a patient field is kept in the local file and checked.
enum class PatientFieldKind {
  Text,    // a text of at most length characters, blanks around it dropped
  Date,    // YYYY-MM-DD from 1900 on, not in the future; stored with a midnight time
  Gender,  // FHIR's code, stored as a small integer (StoredGender)
};

// Everything the program knows of one field of a patient. The register's reads and writes, its
// checks and merge, the clinic store's patient columns, its send and take, a result row's patient
// fields in the grids and exports, and the FHIR export's Patient are loops over kPatientFields,
// so a field is added by one row there (and a step of the local file's shape that adds its
// column, and a version of the clinic schema).
struct PatientField {
  std::string Patient::*member;
  std::string_view localColumn;   // Patient_info's
  std::string_view clinicColumn;  // clinic_patients'
  // The calculated field of a result row that tells it (PatientFields), "" for none: the grids
  // and exports do not show it.
  std::string_view resultField{};
  std::string_view fhirElement{};  // where the FHIR export's Patient has it, "" where it has not
  PatientFieldKind kind = PatientFieldKind::Text;
  std::size_t length = 0;                         // in characters, for a Text
  std::optional<PatientError::Reason> tooLong{};  // for a Text
  std::optional<PatientError::Reason> missing{};  // for a field every patient has
};

inline constexpr std::array<PatientField, 9> kPatientFields = {{
    {.member = &Patient::identifier,
     .localColumn = "fIdentifier",
     .clinicColumn = "identifier",
     .resultField = "PatientIdentifier",
     .fhirElement = "identifier.value",
     .length = 64,
     .tooLong = PatientError::Reason::IdentifierTooLong,
     .missing = PatientError::Reason::NoIdentifier},
    {.member = &Patient::system,
     .localColumn = "fIdentifierSystem",
     .clinicColumn = "identifier_system",
     .resultField = "PatientSystem",
     .fhirElement = "identifier.system",
     .length = 255,
     .tooLong = PatientError::Reason::SystemTooLong},
    {.member = &Patient::first,
     .localColumn = "fFirstName",
     .clinicColumn = "first_name",
     .resultField = "PatientFirst",
     .fhirElement = "name.given",
     .length = 30,
     .tooLong = PatientError::Reason::FirstNameTooLong},
    {.member = &Patient::middle,
     .localColumn = "fMiddleName",
     .clinicColumn = "middle_name",
     .resultField = "PatientMiddle",
     .fhirElement = "name.given",
     .length = 30,
     .tooLong = PatientError::Reason::MiddleNameTooLong},
    {.member = &Patient::last,
     .localColumn = "fLastName",
     .clinicColumn = "last_name",
     .resultField = "PatientLast",
     .fhirElement = "name.family",
     .length = 30,
     .tooLong = PatientError::Reason::LastNameTooLong,
     .missing = PatientError::Reason::NoLastName},
    {.member = &Patient::birthDate,
     .localColumn = "fBirthDate",
     .clinicColumn = "birth_date",
     .resultField = "PatientBirthDate",
     .fhirElement = "birthDate",
     .kind = PatientFieldKind::Date},
    {.member = &Patient::gender,
     .localColumn = "fGender",
     .clinicColumn = "gender",
     .resultField = "PatientGender",
     .fhirElement = "gender",
     .kind = PatientFieldKind::Gender},
    {.member = &Patient::phone,
     .localColumn = "fPhone",
     .clinicColumn = "phone",
     .length = 30,
     .tooLong = PatientError::Reason::PhoneTooLong},
    {.member = &Patient::email,
     .localColumn = "fEmail",
     .clinicColumn = "email",
     .length = 30,
     .tooLong = PatientError::Reason::EmailTooLong},
}};

// Whether two patients' fields are alike, their numbers and last meters aside.
bool SameFields(const Patient& a, const Patient& b);

}  // namespace tessel
