/*
 * Joins a patient's names in the order their script asks for, compares two patients field by
 * field, and words the errors about them. An error keeps its reason and argument beside the
 * finished English text. The same English sentence serves what() and, as the text to look up, the
 * message in the user's language.
 */
#include "store/Patient.h"

#include "shell/Translation.h"
#include "shell/Utf8.h"

namespace tessel {

namespace {

// Whether the text begins with a character of the Han, kana or Hangul scripts.
bool IsEastAsian(std::string_view text) {
  // Without a last name the order therefore stays first, middle, last.
  if (text.empty()) return false;
  std::size_t at = 0;
  const char32_t c = NextCharacter(text, at);
  // Only the first character decides, so a text of mixed scripts counts by how it begins.
  return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0x9FFF) ||
         (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0x20000 && c <= 0x3FFFF);
}

}  // namespace

// The base is built before the members, so what() gets its copy of argument before the move
// empties it.
PatientError::PatientError(Reason reason, std::string argument)
    : std::runtime_error(WithArguments(English(reason), {argument})),
      reason_(reason),
      argument_(std::move(argument)) {}

// The argument goes in after the lookup, which needs the sentence with its %1 still in place.
// Rewording a sentence in English changes what is looked up here.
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
    case Reason::FromTheEhr:
      return USER_TEXT(
          "The patient comes from the EHR: change the patient there, then read it again from "
          "the EHR.");
  }
  // Reached only by a value outside the enumerators, as each of them returns above.
  return "";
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
    // Last "王" and first "小明" give "王小明", but last "王" and first "Anna" give "王 Anna". With last
    // "Schmidt" and first "小明" the family name does not lead, so the blank stays: "小明 Schmidt".
    if (!name.empty() && !(familyFirst && IsEastAsian(*part) && IsEastAsian(name))) name += ' ';
    name += *part;
  }
  return name;
}

bool SameFields(const Patient& a, const Patient& b) {
  // Compares exact bytes, so a difference in case alone counts. A field added to kPatientFields is
  // compared without a change here.
  for (const PatientField& field : kPatientFields) {
    if (a.*field.member != b.*field.member) return false;
  }
  return true;
}

}  // namespace tessel
