#pragma once

#include <string>
#include <vector>

#include "ehr/FhirClient.h"
#include "store/Patient.h"

namespace tessel {

// A patient as the EHR's register has it.
struct EhrPatient {
  Patient patient;        // its identifier of the clinic's system, or its first one
  std::string authority;  // who assigned that identifier: its assigner, else its system
};

// Finds patients in the EHR's register with FHIR's Patient search, a page of matches at most.
// One thread at a time, the client's.
class EhrPatientSearch {
 public:
  // system: the clinic's identifier system ([PATIENTS] IdentifierSystem).
  EhrPatientSearch(FhirClient& client, std::string system)
      : client_(client), system_(std::move(system)) {}

  static constexpr int kPage = 20;

  // The patients with the identifier of the clinic's system: Patient?identifier=system|value.
  // Throws EhrError: Unreachable when the server cannot be reached, answers 408, 429 or 5xx or
  // does not let the workstation in; Refused when it refuses the search itself.
  std::vector<EhrPatient> ByIdentifier(const std::string& value);
  // The patients of that family and given name (either may be empty), born on birthDate when it
  // is given ("YYYY-MM-DD"), as the server matches names. Throws as ByIdentifier.
  std::vector<EhrPatient> ByName(const std::string& family, const std::string& given,
                                 const std::string& birthDate);

 private:
  std::vector<EhrPatient> Search(const std::string& query);

  FhirClient& client_;
  const std::string system_;
};

}  // namespace tessel
