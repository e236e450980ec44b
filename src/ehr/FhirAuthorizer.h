#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "ehr/HttpsClient.h"
#include "shell/Settings.h"

namespace tessel {

// How requests to the EHR's FHIR server are authorized, as [FHIR] Auth says:
// - "smart": SMART Backend Services. A token is asked of the token endpoint (TokenURL, else the
//   one the server's .well-known/smart-configuration names) with client_credentials and a
//   client assertion: a JWT signed ES384 (an EC P-384 key) or RS384 (an RSA key) with KeyFile,
//   iss = sub = ClientID, aud = the token URL, exp 5 minutes ahead and a jti never used before.
//   The token is kept in memory only, and asked anew a minute before it expires.
// - "token": the bearer token in TokenFile, read again after the server refused it.
// - "mtls": the client certificate (HttpsClient) is all; "" for no authorization at all.
// Key and token files must be readable by their owner only. One thread, the client's.
class FhirAuthorizer {
 public:
  // Throws EhrError (Refused) for an Auth it does not know or a setting it needs left empty.
  FhirAuthorizer(const TFhirOption& option, HttpsClient& http);

  // The header lines a request carries: "Authorization: Bearer ..." or none. Throws EhrError:
  // Unreachable when the token endpoint cannot be reached or refuses the client ("not
  // authorized"), Refused when a key or token file cannot be used.
  std::vector<std::string> Headers();
  // The server refused what Headers gave: the next Headers asks for (or reads) a new token.
  void Forget() { token_.clear(); }

 private:
  using Clock = std::chrono::system_clock;

  // The signed client assertion for the token URL. Throws as Headers.
  std::string ClientAssertion(const std::string& tokenUrl);
  std::string TokenUrl();
  void AskForToken();

  const TFhirOption option_;
  HttpsClient& http_;
  std::string tokenUrl_;  // smart: discovered once
  std::string token_;
  Clock::time_point expires_{};
};

}  // namespace tessel
