#include "ehr/EhrPatientSearch.h"

#include <nlohmann/json.hpp>

#include "ehr/EhrError.h"
#include "shell/UrlText.h"

namespace tessel {

namespace {

using nlohmann::json;

std::string Text(const json& value, const char* key) {
  return value.is_object() && value.contains(key) && value[key].is_string()
             ? value[key].get<std::string>()
             : std::string();
}

const json& Array(const json& value, const char* key) {
  static const json none = json::array();
  return value.is_object() && value.contains(key) && value[key].is_array() ? value[key] : none;
}

// A search's value, with what FHIR's search syntax reads escaped.
std::string Escaped(const std::string& text) {
  std::string told;
  for (const char c : text) {
    if (c == '\\' || c == '|' || c == ',' || c == '$') told += '\\';
    told += c;
  }
  return PercentEncoded(told);
}

EhrPatient Told(const json& resource, const std::string& system) {
  EhrPatient told;
  Patient& patient = told.patient;
  const json* identifier = nullptr;
  for (const json& candidate : Array(resource, "identifier")) {
    if (!identifier || Text(candidate, "system") == system) identifier = &candidate;
    if (Text(candidate, "system") == system) break;
  }
  if (identifier) {
    patient.identifier = Text(*identifier, "value");
    patient.system = Text(*identifier, "system");
    told.authority = identifier->contains("assigner") ? Text((*identifier)["assigner"], "display")
                                                      : std::string();
    if (told.authority.empty()) told.authority = patient.system;
  }
  const json* name = nullptr;
  for (const json& candidate : Array(resource, "name")) {
    if (!name || Text(candidate, "use") == "official") name = &candidate;
    if (Text(candidate, "use") == "official") break;
  }
  if (name) {
    patient.last = Text(*name, "family");
    const json& given = Array(*name, "given");
    for (std::size_t i = 0; i < given.size(); ++i) {
      if (!given[i].is_string()) continue;
      std::string& part = i == 0 ? patient.first : patient.middle;
      part += (part.empty() ? "" : " ") + given[i].get<std::string>();
    }
  }
  patient.birthDate = Text(resource, "birthDate");
  patient.gender = Text(resource, "gender");
  for (const json& telecom : Array(resource, "telecom")) {
    std::string& kept = Text(telecom, "system") == "email" ? patient.email : patient.phone;
    if (kept.empty() && (Text(telecom, "system") == "email" || Text(telecom, "system") == "phone"))
      kept = Text(telecom, "value");
  }
  return told;
}

}  // namespace

std::vector<EhrPatient> EhrPatientSearch::ByIdentifier(const std::string& value) {
  return Search("identifier=" + Escaped(system_) + "|" + Escaped(value));
}

std::vector<EhrPatient> EhrPatientSearch::ByName(const std::string& family,
                                                 const std::string& given,
                                                 const std::string& birthDate) {
  std::string query;
  const auto add = [&](const char* name, const std::string& value) {
    if (value.empty()) return;
    query += (query.empty() ? "" : "&") + std::string(name) + "=" + Escaped(value);
  };
  add("family", family);
  add("given", given);
  add("birthdate", birthDate);
  return Search(query);
}

std::vector<EhrPatient> EhrPatientSearch::Search(const std::string& query) {
  const HttpsAnswer answer = client_.Request(
      "GET", client_.Base() + "/Patient?" + query + "&_count=" + std::to_string(kPage), {});
  const std::string words = OutcomeWords(answer.body);
  const std::string said =
      "HTTP " + std::to_string(answer.status) + (words.empty() ? "" : ": " + words);
  if (answer.status == 408 || answer.status == 429 || answer.status >= 500) {
    throw EhrError(EhrError::Cause::Unreachable,
                   "The EHR cannot search its patients now (" + said + ").", answer.retryAfter);
  }
  const json found = json::parse(answer.body, nullptr, false);
  if (answer.status != 200 || Text(found, "resourceType") != "Bundle") {
    throw EhrError(EhrError::Cause::Refused,
                   "The EHR refused the search for patients (" + said + ").");
  }
  std::vector<EhrPatient> patients;
  for (const json& entry : Array(found, "entry")) {
    const json& resource = entry.contains("resource") ? entry["resource"] : json();
    const std::string mode = entry.contains("search") ? Text(entry["search"], "mode") : "";
    if (Text(resource, "resourceType") != "Patient" || (!mode.empty() && mode != "match")) continue;
    patients.push_back(Told(resource, system_));
  }
  return patients;
}

}  // namespace tessel
