#pragma once

#include <string>
#include <utility>

#include "store/PatientRegister.h"

namespace tessel::test {

// A patient as the register takes one: the given names and the clinic's identifier.
inline Patient Person(std::string identifier, std::string first, std::string last,
                      std::string birthDate = "1970-03-05", std::string gender = "female") {
  Patient patient;
  patient.identifier = std::move(identifier);
  patient.system = "urn:example:mrn";
  patient.first = std::move(first);
  patient.last = std::move(last);
  patient.birthDate = std::move(birthDate);
  patient.gender = std::move(gender);
  return patient;
}

// A patient with every field of kPatientFields given, each its own value: what a loop over the
// table checks reaches every place, a field added to the table among them.
inline Patient EveryFieldGiven() {
  Patient patient;
  int n = 0;
  for (const PatientField& field : kPatientFields) {
    ++n;
    switch (field.kind) {
      case PatientFieldKind::Text:
        patient.*field.member = "F" + std::to_string(n) + "é";
        break;
      case PatientFieldKind::Date:
        patient.*field.member = "1971-04-0" + std::to_string(n % 10);
        break;
      case PatientFieldKind::Gender:
        patient.*field.member = "other";
        break;
    }
  }
  return patient;
}

}  // namespace tessel::test
