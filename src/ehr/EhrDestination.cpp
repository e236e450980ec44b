/*
 * Turns the HL7 and FHIR settings into destinations: the outbox's name, two wordings for the user
 * and a function that builds the courier. Nothing connects here; EhrLink calls that function on
 * its own thread, and again after it has dropped everything on an error.
 */
#include "ehr/EhrDestination.h"

#include "ehr/FhirCourier.h"
#include "ehr/Hl7Courier.h"
#include "ehr/Hl7Settings.h"

namespace tessel {

// The lambda copies the option and the operator's name, since it runs long after the caller's
// references may be gone.
EhrDestination Hl7DestinationOf(const THl7Option& option, const std::string& operatorName) {
  return {EhrDestination::Kind::Hl7, Hl7Destination(option.Host, option.Port),
          option.Host + ":" + std::to_string(option.Port) + " (HL7 v2.5.1 over MLLP)",
          "the EHR's receiver " + option.Host + ":" + std::to_string(option.Port),
          [option, operatorName](int cancel) -> std::unique_ptr<EhrCourier> {
            return std::make_unique<Hl7Courier>(
                std::make_unique<MllpLink>(Hl7EndpointOf(option), cancel), Hl7PartiesOf(option),
                operatorName);
          }};
}

EhrDestination FhirDestinationOf(const TFhirOption& option) {
  return {EhrDestination::Kind::Fhir, FhirDestination(option.BaseURL),
          option.BaseURL + " (FHIR R4)", "the EHR's FHIR server " + option.BaseURL,
          [option](int cancel) -> std::unique_ptr<EhrCourier> {
            return std::make_unique<FhirCourier>(option, cancel);
          }};
}

std::vector<EhrDestination> EhrDestinationsOf(const TGlobalOption& option,
                                              const std::string& operatorName) {
  std::vector<EhrDestination> destinations;
  // The two checks are independent: with both Host and BaseURL set, each destination gets its own
  // entry, HL7 first.
  if (!option.Hl7.Host.empty()) destinations.push_back(Hl7DestinationOf(option.Hl7, operatorName));
  if (!option.Fhir.BaseURL.empty()) destinations.push_back(FhirDestinationOf(option.Fhir));
  return destinations;
}

}  // namespace tessel
