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

}  // namespace tessel::test
