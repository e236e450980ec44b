#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ehr/EhrCourier.h"
#include "shell/Settings.h"

namespace tessel {

// One destination of the EHR that the settings name, and how results reach it.
struct EhrDestination {
  enum class Kind { Hl7, Fhir };

  Kind kind = Kind::Hl7;
  std::string name;    // the outbox's name of it (Hl7Destination, FhirDestination)
  std::string where;   // as the user is told it: "ehr.example.org:2575 (HL7 v2.5.1 over MLLP)"
  std::string called;  // in a sentence: "the EHR's receiver ehr.example.org:2575"
  // Makes what carries results there, connected to nothing yet; cancel: a descriptor that, once
  // readable, cuts every wait short. Throws EhrError (Refused) for a setting that must change,
  // naming it.
  std::function<std::unique_ptr<EhrCourier>(int cancel)> open;
};

// The HL7 receiver of [HL7]; operatorName: who is named as the results' operator (OBX-16).
EhrDestination Hl7DestinationOf(const THl7Option& option, const std::string& operatorName);
// The FHIR server of [FHIR].
EhrDestination FhirDestinationOf(const TFhirOption& option);
// The destinations the settings name: the HL7 receiver when [HL7] Host is set, then the FHIR
// server when [FHIR] BaseURL is; none when neither is.
std::vector<EhrDestination> EhrDestinationsOf(const TGlobalOption& option,
                                              const std::string& operatorName);

}  // namespace tessel
