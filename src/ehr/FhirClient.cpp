/*
 * Sends requests to the FHIR server and words its answers for error messages. The constructor
 * checks the timeout, builds the HTTPS client and then the authorizer on top of it. Request joins
 * the authorizer's headers with the JSON ones and deals with a 401 itself, while other statuses go
 * back to the caller, who can word them with StatusSaid.
 */
#include "ehr/FhirClient.h"

#include <nlohmann/json.hpp>

#include "ehr/EhrError.h"
#include "ehr/FhirJson.h"

namespace tessel {

namespace {

using nlohmann::json;

constexpr char kFhirJson[] = "application/fhir+json";

}  // namespace

std::string FhirBaseOf(std::string url) {
  while (!url.empty() && url.back() == '/')
    url.pop_back();
  return url;
}

std::string OutcomeWords(const std::string& body) {
  const json outcome = json::parse(body, nullptr, false);
  std::string words;
  // A body that is no JSON parses to a discarded value, which is no object, so it gives an empty
  // string here instead of an exception.
  if (!outcome.is_object() || !outcome.contains("issue") || !outcome["issue"].is_array())
    return words;
  for (const json& issue : outcome["issue"]) {
    // An issue gives its diagnostics, else its details' text, else the bare code; one with none of
    // them is skipped and leaves no stray separator.
    std::string said = JsonText(issue, "diagnostics");
    if (said.empty() && issue.contains("details")) said = JsonText(issue["details"], "text");
    if (said.empty()) said = JsonText(issue, "code");
    if (said.empty()) continue;
    if (!words.empty()) words += "; ";
    words += said;
  }
  return words;
}

std::string StatusSaid(long status, const std::string& body) {
  const std::string words = OutcomeWords(body);
  return "HTTP " + std::to_string(status) + (words.empty() ? "" : ": " + words);
}

FhirClient::FhirClient(const TFhirOption& option, int cancel)
    : option_(option),
      base_(FhirBaseOf(option.BaseURL)),
      http_(
          [&] {
            // Runs while http_ is being initialized, so a timeout out of range throws before an
            // HTTPS client exists.
            if (option.TimeoutSeconds < 1 || option.TimeoutSeconds > 3600) {
              throw EhrError(EhrError::Cause::Refused,
                             "The setting TimeoutSeconds in [FHIR] must be 1 to 3600, not " +
                                 std::to_string(option.TimeoutSeconds) + ".");
            }
            return HttpsTrust{option.CAFile, option.Auth == "mtls" ? option.CertFile : "",
                              option.Auth == "mtls" ? option.KeyFile : "",
                              std::chrono::seconds(option.TimeoutSeconds)};
          }(),
          cancel),
      authorizer_(option_, http_) {}

HttpsAnswer FhirClient::Request(const std::string& method, const std::string& url,
                                const std::string& body, bool anonymous) {
  for (int tries = 1;; ++tries) {
    std::vector<std::string> headers =
        anonymous ? std::vector<std::string>() : authorizer_.Headers();
    headers.push_back(std::string("Accept: ") + kFhirJson);
    if (!body.empty()) headers.push_back(std::string("Content-Type: ") + kFhirJson);
    HttpsAnswer answer = http_.Send(method, url, headers, body);
    if (answer.status != 401 || anonymous) return answer;
    authorizer_.Forget();
    // Only smart and token have a token to renew, so mtls and no authorization give up at the
    // first 401, the others at the second.
    if (tries == 2 || option_.Auth == "mtls" || option_.Auth.empty()) {
      throw EhrError(EhrError::Cause::Unreachable,
                     "The FHIR server " + base_ +
                         " did not let this workstation in: not authorized (" +
                         StatusSaid(answer.status, answer.body) + ").");
    }
  }
}

}  // namespace tessel
