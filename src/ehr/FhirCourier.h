#pragma once

#include <string>

#include "ehr/EhrCourier.h"
#include "ehr/FhirClient.h"
#include "shell/Settings.h"

namespace tessel {

// The outbox's name of a FHIR server: its base URL, "fhir:URL".
std::string FhirDestination(const std::string& baseUrl);

// What a FHIR server says it can do and whether it lets this workstation in, without a result
// sent (tesselctl deliver check).
struct FhirCapabilities {
  std::string software;  // the CapabilityStatement's software, or "" when it names none
  std::string fhirVersion;
  bool transactions = false;  // the transaction interaction at the system level
  std::vector<std::string> withoutConditionalCreate;  // of the types a result is sent as
  bool authorized = false;
  std::string authorization;  // how it went, in words
};

// Carries each revision of a result to the EHR's FHIR server as one transaction
// (FhirTransaction) posted to [FHIR] BaseURL, authorized as FhirAuthorizer says, and judges the
// answer: a transaction-response whose every entry is 2xx is delivered (200 for a resource that
// was there already is as good as 201). Refused, with the server's words: an entry not 2xx (the
// server ran the transaction as a batch, and says so), 412 (several resources have an identifier
// the bundle names, which is said), 400, 403, 404, 422 and the like. 401 asks for a new token
// once, then throws EhrError (Unreachable, "not authorized"); 408, 429, 5xx, a connection that
// fails and no answer in time throw EhrError (Unreachable) with the server's Retry-After. One
// thread at a time.
class FhirCourier : public EhrCourier {
 public:
  // cancel: as HttpsClient's. Throws EhrError (Refused) for a setting that must change.
  FhirCourier(const TFhirOption& option, int cancel);

  Outcome Deliver(const ResultToDeliver& result, std::string& reason) override;
  void Drop() override { client_.Drop(); }

  // Reads the server's CapabilityStatement (/metadata) and tries the authorization with a search
  // that finds nothing. Throws EhrError when the server cannot be reached or names no
  // CapabilityStatement.
  FhirCapabilities Check();

 private:
  // A request to the server, authorized; a 401 forgets the token and tries once more.
  HttpsAnswer Request(const std::string& method, const std::string& url, const std::string& body);
  // Why a 412 was given: the identifiers of the bundle that several resources have.
  std::string SeveralMatches(const std::string& bundle);

  FhirClient client_;
};

}  // namespace tessel
