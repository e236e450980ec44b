#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "store/FieldValue.h"
#include "store/PatientRegister.h"

namespace tessel {

class Database;

// The calculated fields that tell a result row's patient, empty for a row without one: "Patient"
// (the name the grids show), then what an export says of the patient: "PatientIdentifier",
// "PatientSystem", "PatientFirst", "PatientMiddle", "PatientLast", "PatientBirthDate"
// (YYYY-MM-DD) and "PatientGender" (FHIR's code): the fields of kPatientFields that have a
// resultField.
const std::vector<FieldDef>& PatientFields();
// Sets the patient fields from fields[first] on to the patient's.
void FillPatientFields(const Patient& patient, std::vector<FieldValue>& fields, std::size_t first);
// The calculated fields of a result row: its display texts (DisplayFields), then its patient's,
// then whether it reached the EHR (DeliveryFields).
std::vector<FieldDef> ResultCalculatedFields();

// Fills the patient fields of result rows from the register, read whole the first time it is
// asked after Attach or Forget: which rows have a patient, and those patients. A file without
// the register has no patients. One thread.
class PatientDirectory {
 public:
  // db: the file to read from, or null for none.
  void Attach(Database* db);
  // Reads again when next asked: a row's patient or a patient changed.
  void Forget() { loaded_ = false; }
  // Sets the patient fields of the row numbered row, from fields[first] on. Throws DatabaseError
  // when the register cannot be read.
  void Fill(std::int64_t row, std::vector<FieldValue>& fields, std::size_t first) const;
  // Whether any row has a patient. Throws DatabaseError.
  bool AnyRow() const;

 private:
  void Load() const;

  Database* db_ = nullptr;
  mutable bool loaded_ = false;
  mutable std::vector<std::pair<std::int64_t, std::int64_t>> rows_;  // by row: its patient
  mutable std::unordered_map<std::int64_t, Patient> patients_;
};

}  // namespace tessel
