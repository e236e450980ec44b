/*
 * Posts a result to a FHIR server as one transaction Bundle and turns the HTTP answer into
 * delivered, refused with a reason, or an EhrError. A return value is a verdict on this result,
 * while an exception means the server or a setting stands in the way. Server bodies are parsed
 * without exceptions and read through JsonText and JsonArray, so HTML or an empty body just fails
 * the checks. Check looks at the same server through the same client but sends no result.
 */
#include "ehr/FhirCourier.h"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>

#include "ehr/EhrError.h"
#include "ehr/FhirJson.h"
#include "ehr/FhirTransaction.h"

namespace tessel {

namespace {

using nlohmann::json;

// Takes the number at the front of a status line: "201 Created" gives 201. Text that does not
// start with a digit leaves 0, which belongs to no success class.
int LeadingStatus(const std::string& status) {
  int code = 0;
  std::from_chars(status.data(), status.data() + status.size(), code);
  return code;
}

}  // namespace

std::string FhirDestination(const std::string& baseUrl) {
  return "fhir:" + FhirBaseOf(baseUrl);
}

FhirCourier::FhirCourier(const TFhirOption& option, int cancel) : client_(option, cancel) {}

// Runs again, as searches, the conditions the bundle's Patient and Device entries were to be
// created under, and names those that match more than one resource. An empty return means the
// searches found no such duplicate, and Deliver then falls back to the server's own words.
std::string FhirCourier::SeveralMatches(const std::string& bundle) {
  std::string named;
  const json sent = json::parse(bundle);
  for (const json& entry : sent["entry"]) {
    const std::string condition = JsonText(entry["request"], "ifNoneExist");
    const std::string type = JsonText(entry["request"], "url");
    if (condition.empty() || (type != "Patient" && type != "Device")) continue;
    // The condition is already a query string, so it goes into the URL as it stands;
    // _summary=count asks for the total without the resources.
    const HttpsAnswer answer = client_.Request(
        "GET", client_.Base() + "/" + type + "?" + condition + "&_summary=count", {});
    const json found = json::parse(answer.body, nullptr, false);
    // A total of 0 or 1 cannot make a condition ambiguous. With a total of 2 the text begins "2
    // Patient resources have the identifier", followed by system|value.
    if (answer.status == 200 && found.is_object() && found.contains("total") &&
        found["total"].is_number_integer() && found["total"].get<long>() > 1) {
      named += (named.empty() ? "" : ", ") + std::to_string(found["total"].get<long>()) + " " +
               type + " resources have the identifier " +
               JsonText(entry["resource"]["identifier"][0], "system") + "|" +
               JsonText(entry["resource"]["identifier"][0], "value");
    }
  }
  return named;
}

EhrCourier::Outcome FhirCourier::Deliver(const ResultToDeliver& result, std::string& reason) {
  const std::string bundle = FhirTransaction(result);
  const HttpsAnswer answer = client_.Request("POST", client_.Base(), bundle);
  const long status = answer.status;
  // A body that is not JSON becomes a discarded value instead of an exception, and JsonText reads
  // that as "".
  const json said = json::parse(answer.body, nullptr, false);
  if (status >= 200 && status < 300) {
    const std::size_t sent = json::parse(bundle)["entry"].size();
    // A 2xx alone proves nothing, since a proxy or a login page can answer 200 too. The response
    // must hold as many entries as were sent, otherwise the count of taken entries below could not
    // be compared with sent.
    if (JsonText(said, "resourceType") != "Bundle" ||
        JsonText(said, "type") != "transaction-response" || !said.contains("entry") ||
        !said["entry"].is_array() || said["entry"].size() != sent) {
      throw EhrError(EhrError::Cause::Unreachable,
                     "The FHIR server " + client_.Base() + " answered HTTP " +
                         std::to_string(status) + " with no transaction-response of " +
                         std::to_string(sent) + " entries: the result is sent again later.");
    }
    std::size_t taken = 0;
    std::string refused;
    for (const json& entry : said["entry"]) {
      const json& told = entry.contains("response") ? entry["response"] : json();
      const std::string code = JsonText(told, "status");
      // Integer division leaves the status class: 200 and 201 give 2, 412 gives 4. Only the first
      // refusal is kept for the reason, but the loop runs on to count what was taken.
      if (LeadingStatus(code) / 100 == 2) {
        ++taken;
      } else if (refused.empty()) {
        refused =
            code + (told.contains("outcome") ? " " + OutcomeWords(told["outcome"].dump()) : "");
      }
    }
    if (taken == sent) return Outcome::Delivered;
    // A transaction is taken whole or not at all: a server that took a part ran it as a batch.
    reason = "The FHIR server ran the transaction as a batch and took " + std::to_string(taken) +
             " of its " + std::to_string(sent) + " entries; it refused one with " + refused;
    return Outcome::Refused;
  }
  // These statuses pass with time, so they must be caught before the final return, which would
  // refuse the result for good. The exception carries the server's retryAfter to the caller.
  if (status == 408 || status == 429 || status >= 500) {
    throw EhrError(EhrError::Cause::Unreachable,
                   "The FHIR server " + client_.Base() + " cannot take the result now (" +
                       StatusSaid(status, answer.body) + ").",
                   answer.retryAfter);
  }
  // The extra searches are made only for a 412, the status for a condition that several resources
  // meet.
  if (status == 412) {
    const std::string several = SeveralMatches(bundle);
    reason = several.empty() ? StatusSaid(status, answer.body)
                             : "HTTP 412: " + several + ": one of them must go first";
    return Outcome::Refused;
  }
  // A redirect says nothing about the result, so it is thrown as a setting to change and not
  // returned as this result's refusal.
  if (status >= 300 && status < 400) {
    throw EhrError(EhrError::Cause::Refused,
                   "The FHIR server " + client_.Base() + " answered with a redirect (HTTP " +
                       std::to_string(status) + "): set BaseURL in [FHIR] to where it leads.");
  }
  // What is left, such as 400 or 422, is a verdict on the content: sending the same bundle again
  // would not change it.
  reason = StatusSaid(status, answer.body);
  return Outcome::Refused;
}

FhirCapabilities FhirCourier::Check() {
  FhirCapabilities told;
  const HttpsAnswer answer = client_.Request("GET", client_.Base() + "/metadata", {}, true);
  const json statement = json::parse(answer.body, nullptr, false);
  if (answer.status != 200 || JsonText(statement, "resourceType") != "CapabilityStatement") {
    throw EhrError(EhrError::Cause::Unreachable,
                   "The FHIR server " + client_.Base() +
                       " names no CapabilityStatement at /metadata (" +
                       StatusSaid(answer.status, answer.body) + ").");
  }
  told.fhirVersion = JsonText(statement, "fhirVersion");
  if (statement.contains("software")) told.software = JsonText(statement["software"], "name");
  std::vector<std::string> conditional;
  if (statement.contains("rest") && statement["rest"].is_array()) {
    for (const json& rest : statement["rest"]) {
      if (JsonText(rest, "mode") != "server") continue;
      // The flag is or-ed, so one server-mode rest element that lists the transaction interaction
      // is enough, and a later one without it does not clear it.
      for (const json& interaction : JsonArray(rest, "interaction"))
        told.transactions |= JsonText(interaction, "code") == "transaction";
      for (const json& resource : JsonArray(rest, "resource")) {
        if (resource.contains("conditionalCreate") && resource["conditionalCreate"] == true)
          conditional.push_back(JsonText(resource, "type"));
      }
    }
  }
  // Types the statement leaves out count as lacking conditional create, just like those that
  // declare it false.
  for (const char* type : {"Patient", "Device", "Observation", "DiagnosticReport"}) {
    if (std::find(conditional.begin(), conditional.end(), type) == conditional.end())
      told.withoutConditionalCreate.push_back(type);
  }
  // The probe has its own try block so that a failed authorization still returns the capabilities
  // read above; authorized then keeps its default of false and the error's text tells why.
  try {
    const HttpsAnswer probe = client_.Request(
        "GET", client_.Base() + "/Patient?identifier=urn:tesselhb:check%7Cnone&_count=1", {});
    told.authorized = probe.status != 403;
    told.authorization = told.authorized
                             ? "a search was answered (HTTP " + std::to_string(probe.status) + ")"
                             : "the server let this workstation in but refused its "
                               "search (HTTP 403)";
  } catch (const EhrError& error) {
    told.authorization = error.what();
  }
  return told;
}

}  // namespace tessel
