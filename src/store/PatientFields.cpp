/*
 * Supplies the patient columns of result rows. PatientFields fixes their order and
 * FillPatientFields writes the values in that order, while PatientDirectory finds a row's patient
 * in a copy held in memory: rows_ leads from row number to patient number, and patients_ from
 * there to the patient.
 */
#include "store/PatientFields.h"

#include <algorithm>

#include "store/DeliveryDirectory.h"
#include "store/DisplayTexts.h"
#include "store/Sqlite.h"

namespace tessel {

const std::vector<FieldDef>& PatientFields() {
  static const std::vector<FieldDef> fields = [] {
    std::vector<FieldDef> defs = {{"Patient", FieldType::Text, 50}};
    for (const PatientField& field : kPatientFields) {
      if (!field.resultField.empty())
        defs.push_back({std::string(field.resultField), FieldType::Text, 50});
    }
    return defs;
  }();
  return fields;
}

std::vector<FieldDef> ResultCalculatedFields() {
  std::vector<FieldDef> fields = DisplayFields();
  fields.insert(fields.end(), PatientFields().begin(), PatientFields().end());
  fields.insert(fields.end(), DeliveryFields().begin(), DeliveryFields().end());
  return fields;
}

// Picks fields by the same test as PatientFields, so the two must change together. The vector must
// already reach to first + PatientFields().size(), as nothing is added to it here.
void FillPatientFields(const Patient& patient, std::vector<FieldValue>& fields, std::size_t first) {
  fields[first++] = patient.FullName();
  for (const PatientField& field : kPatientFields) {
    if (!field.resultField.empty()) fields[first++] = patient.*field.member;
  }
}

void PatientDirectory::Attach(Database* db) {
  db_ = db;
  loaded_ = false;
  rows_.clear();
  patients_.clear();
}

void PatientDirectory::Load() const {
  rows_.clear();
  patients_.clear();
  loaded_ = true;
  if (!db_ || !HasPatientRegister(*db_)) return;
  // Fill's binary search needs rows_ in this order.
  Statement rows(*db_, "SELECT fResultID, fPatientID FROM Result_Patient ORDER BY fResultID");
  while (rows.Step())
    rows_.emplace_back(rows.Integer(0), rows.Integer(1));
  if (rows_.empty()) return;
  // Only the patients that rows have: a register of many patients, few of them in this file.
  PatientRegister patients(*db_);
  for (Patient& patient : patients.Assigned())
    patients_.emplace(patient.id, std::move(patient));
}

void PatientDirectory::Fill(std::int64_t row, std::vector<FieldValue>& fields,
                            std::size_t first) const {
  if (!loaded_) Load();
  // Patient numbers start at 1, so {row, 0} sorts just before the row's own pair. With {3, 5} and
  // {7, 4} held, row 7 lands on {7, 4}; row 5 lands there too and is turned away, its fields left
  // as the caller passed them.
  const auto at = std::lower_bound(rows_.begin(), rows_.end(), std::pair{row, std::int64_t{0}});
  if (at == rows_.end() || at->first != row) return;
  const auto patient = patients_.find(at->second);
  if (patient == patients_.end()) return;
  FillPatientFields(patient->second, fields, first);
}

bool PatientDirectory::AnyRow() const {
  if (!loaded_) Load();
  return !rows_.empty();
}

}  // namespace tessel
