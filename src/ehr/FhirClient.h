#pragma once

#include <string>

#include "ehr/FhirAuthorizer.h"
#include "ehr/HttpsClient.h"
#include "shell/Settings.h"

namespace tessel {

// Requests to the EHR's FHIR server of [FHIR], authorized as FhirAuthorizer says, in FHIR's JSON.
// One thread at a time.
class FhirClient {
 public:
  // cancel: as HttpsClient's. Throws EhrError (Refused) for a setting that must change.
  FhirClient(const TFhirOption& option, int cancel);

  // BaseURL without a closing slash.
  const std::string& Base() const { return base_; }
  // A request to url, authorized unless anonymous (the CapabilityStatement is read so); a 401
  // forgets the token and tries once more, then throws EhrError (Unreachable, "not
  // authorized"). Throws what HttpsClient::Send and FhirAuthorizer::Headers throw.
  HttpsAnswer Request(const std::string& method, const std::string& url, const std::string& body,
                      bool anonymous = false);
  void Drop() { http_.Drop(); }

 private:
  const TFhirOption option_;
  const std::string base_;
  HttpsClient http_;
  FhirAuthorizer authorizer_;
};

// A base URL without its closing slashes, as requests are made under it.
std::string FhirBaseOf(std::string url);

// What an OperationOutcome (JSON) says, its issues joined: "error: Missing identifier"; "" for
// none or no JSON.
std::string OutcomeWords(const std::string& body);

// An answer's status with what its OperationOutcome says, "HTTP 422: Missing identifier".
std::string StatusSaid(long status, const std::string& body);

}  // namespace tessel
