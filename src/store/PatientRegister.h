#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "store/Patient.h"

namespace tessel {

class Database;

// The patient register's place in the local file (UpgradeLocalFile adds it): the table
// Patient_info gains the clinic's identifier of each patient (unique) and its system, and the
// tables Result_Patient (which patient a result row is of, by the row's number) and Patient_Audit
// (every change of a row's patient, kept for good) are added.
// Whether the file has the register; a file of an older shape opened only for reading may lack it.
bool HasPatientRegister(Database& db);

// The register's patients. One connection, one thread.
class PatientRegister {
 public:
  explicit PatientRegister(Database& db) : db_(db) {}

  // Adds the patient and gives its id. Throws PatientError for an identifier another patient has,
  // or for a field that is missing or does not fit (name, birth date, gender, lengths); throws
  // DatabaseError.
  std::int64_t Add(Patient patient);
  // Changes the patient of patient.id, the same checks as Add. Throws PatientError for an
  // unknown id too, and for a patient from the EHR (FromEhr), which is changed there.
  void Update(const Patient& patient);
  // Takes a patient as the EHR has it, in a transaction of its own: the patient with its
  // identifier gets its fields (keeping its number and the meter last assigned), or it is added;
  // either way it is marked as from the EHR, read at when ("YYYY-MM-DD HH:MM:SS"). Whether it
  // was added, and its number. Throws PatientError as Add, and DatabaseError.
  struct Taken {
    std::int64_t id = 0;
    bool added = false;
  };
  Taken TakeFromEhr(Patient patient, const std::string& when);
  // When the patient was last read from the EHR, or nothing for a patient of this register.
  // Throws DatabaseError.
  std::optional<std::string> FromEhr(std::int64_t id);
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

  Database& db_;
};

// The register's order: by last name, first name, then number.
bool ByName(const Patient& a, const Patient& b);

// The FHIR gender of the stored small integer, and back: 0 unknown, 1 male, 2 female, 3 other.
std::string GenderCode(std::int64_t stored);
std::optional<std::int64_t> StoredGender(const std::string& code);

}  // namespace tessel
