/*
 * Asks the FHIR server for patients and turns its answer into EhrPatient records. ByIdentifier and
 * ByName only build the query string; Search sends it through the client, sorts failures into
 * those worth trying again and those that are not, and hands the matching Patient resources to
 * Told, which picks one identifier, one name and one contact of each kind. The first page of the
 * bundle is all that is read.
 */
#include "ehr/EhrPatientSearch.h"

#include <nlohmann/json.hpp>

#include "ehr/EhrError.h"
#include "ehr/FhirJson.h"
#include "export/FhirResources.h"

namespace tessel {

namespace {

using nlohmann::json;

EhrPatient Told(const json& resource, const std::string& system) {
  EhrPatient told;
  Patient& patient = told.patient;
  const json* identifier = nullptr;
  for (const json& candidate : JsonArray(resource, "identifier")) {
    // The first identifier stands in until one of the clinic's system turns up, which replaces it
    // and ends the loop.
    if (!identifier || JsonText(candidate, "system") == system) identifier = &candidate;
    if (JsonText(candidate, "system") == system) break;
  }
  if (identifier) {
    patient.identifier = JsonText(*identifier, "value");
    patient.system = JsonText(*identifier, "system");
    told.authority = identifier->contains("assigner")
                         ? JsonText((*identifier)["assigner"], "display")
                         : std::string();
    if (told.authority.empty()) told.authority = patient.system;
  }
  const json* name = nullptr;
  for (const json& candidate : JsonArray(resource, "name")) {
    if (!name || JsonText(candidate, "use") == "official") name = &candidate;
    if (JsonText(candidate, "use") == "official") break;
  }
  if (name) {
    patient.last = JsonText(*name, "family");
    const json& given = JsonArray(*name, "given");
    for (std::size_t i = 0; i < given.size(); ++i) {
      if (!given[i].is_string()) continue;
      // Given names Anna, Maria, Luise become first Anna and middle Maria Luise.
      std::string& part = i == 0 ? patient.first : patient.middle;
      part += (part.empty() ? "" : " ") + given[i].get<std::string>();
    }
  }
  patient.birthDate = JsonText(resource, "birthDate");
  patient.gender = JsonText(resource, "gender");
  for (const json& telecom : JsonArray(resource, "telecom")) {
    // A fax or other system lands on the phone field here, but the test below keeps it out; the
    // first email and the first phone that have a value win.
    std::string& kept = JsonText(telecom, "system") == "email" ? patient.email : patient.phone;
    if (kept.empty() &&
        (JsonText(telecom, "system") == "email" || JsonText(telecom, "system") == "phone"))
      kept = JsonText(telecom, "value");
  }
  return told;
}

}  // namespace

std::vector<EhrPatient> EhrPatientSearch::ByIdentifier(const std::string& value) {
  return Search("identifier=" + FhirSearchValue(system_) + "|" + FhirSearchValue(value));
}

std::vector<EhrPatient> EhrPatientSearch::ByName(const std::string& family,
                                                 const std::string& given,
                                                 const std::string& birthDate) {
  std::string query;
  const auto add = [&](const char* name, const std::string& value) {
    if (value.empty()) return;
    query += (query.empty() ? "" : "&") + std::string(name) + "=" + FhirSearchValue(value);
  };
  add("family", family);
  add("given", given);
  add("birthdate", birthDate);
  return Search(query);
}

std::vector<EhrPatient> EhrPatientSearch::Search(const std::string& query) {
  const HttpsAnswer answer = client_.Request(
      "GET", client_.Base() + "/Patient?" + query + "&_count=" + std::to_string(kPage), {});
  const std::string said = StatusSaid(answer.status, answer.body);
  // These statuses are treated as passing, so they are told as Unreachable together with the
  // server's wait; a 400 or 404 falls through to Refused below.
  if (answer.status == 408 || answer.status == 429 || answer.status >= 500) {
    throw EhrError(EhrError::Cause::Unreachable,
                   "The EHR cannot search its patients now (" + said + ").", answer.retryAfter);
  }
  const json found = json::parse(answer.body, nullptr, false);
  if (answer.status != 200 || JsonText(found, "resourceType") != "Bundle") {
    throw EhrError(EhrError::Cause::Refused,
                   "The EHR refused the search for patients (" + said + ").");
  }
  std::vector<EhrPatient> patients;
  for (const json& entry : JsonArray(found, "entry")) {
    // The conditional yields a temporary json even when the entry has a resource, and the const
    // reference keeps it alive for the whole turn of the loop.
    const json& resource = entry.contains("resource") ? entry["resource"] : json();
    const std::string mode = entry.contains("search") ? JsonText(entry["search"], "mode") : "";
    // A search bundle may also carry included resources or an OperationOutcome; an entry without a
    // mode counts as a match.
    if (JsonText(resource, "resourceType") != "Patient" || (!mode.empty() && mode != "match"))
      continue;
    patients.push_back(Told(resource, system_));
  }
  return patients;
}

}  // namespace tessel
