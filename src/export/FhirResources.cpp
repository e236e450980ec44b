/*
 * Writes FHIR resources as JSON text and wraps them into the entries of a bundle.
 * FhirEntries::Append takes one result and adds its Device and Patient if they are new, then the
 * DiagnosticReport and its Observations, with Begin and End around each resource. The entries
 * refer to each other by URN, so the name in a reference has to be the very string given as that
 * entry's fullUrl. In a transaction, End also adds the request that tells the server how to store
 * the resource. The Append functions extend the caller's string and write commas themselves, so
 * their order of calls shapes the JSON.
 */
#include "export/FhirResources.h"

#include <cctype>
#include <charconv>
#include <cstdio>

#include "shell/AsciiText.h"
#include "shell/Sha256.h"
#include "shell/UrlText.h"
#include "shell/Utf8.h"

namespace tessel {

namespace {

constexpr char kLoinc[] = "http://loinc.org";
constexpr char kUcum[] = "http://unitsofmeasure.org";

// Appends text as a JSON string: UTF-8 (see Utf8Text), with what JSON escapes escaped.
void AppendString(std::string& out, std::string_view text) {
  out += '"';
  // The loop has no step of its own: the plain path adds one, and NextCharacter moves i past what
  // it has read.
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Most of what is written is plain ASCII.
    if (byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\') {
      out += static_cast<char>(byte);
      ++i;
      continue;
    }
    const char32_t c = NextCharacter(text, i);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
      out += escape;
    } else {
      AppendUtf8(out, c);
    }
  }
  out += '"';
}

// Gives the shortest digits that read back as the same double, with a point in any locale. The
// value must be finite, since JSON has no text for infinity or NaN; ReadObservation checks this
// before it sets one.
void AppendNumber(std::string& out, double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  out.append(text, result.ptr);
}

void AppendCoding(std::string& out, std::string_view system, std::string_view code,
                  std::string_view display = {}) {
  out += "{\"system\":";
  AppendString(out, system);
  out += ",\"code\":";
  AppendString(out, code);
  if (!display.empty()) {
    out += ",\"display\":";
    AppendString(out, display);
  }
  out += '}';
}

void AppendReference(std::string& out, std::string_view urn) {
  out += "{\"reference\":";
  AppendString(out, urn);
  out += '}';
}

void AppendEffective(std::string& out, const std::string& effective) {
  if (effective.empty()) return;
  out += ",\"effectiveDateTime\":";
  AppendString(out, effective);
}

// Needs facts.value to be set, which AppendObservation tests first.
void AppendValueQuantity(std::string& out, const ObservationFacts& facts) {
  out += ",\"valueQuantity\":{\"value\":";
  if (facts.valueText.empty()) {
    AppendNumber(out, *facts.value);
  } else {
    // Written without quotes or escapes, so it must already be a JSON number, as SentDecimal makes
    // it. This keeps "1.20" from being shortened to 1.2.
    out += facts.valueText;
  }
  if (!facts.comparator.empty()) {
    out += ",\"comparator\":";
    AppendString(out, facts.comparator);
  }
  if (!facts.unit.empty()) {
    out += ",\"unit\":";
    AppendString(out, facts.unit);
  }
  // A UCUM unit is written twice, as the text to show and as the code to compute with.
  if (facts.ucum) {
    out += ",\"system\":\"";
    out += kUcum;
    out += "\",\"code\":";
    AppendString(out, facts.unit);
  }
  out += '}';
}

// The source system of a resource: the workstation that stored its row, where one is known.
void AppendSource(std::string& out, const std::string& source) {
  if (source.empty()) return;
  out += ",\"meta\":{\"source\":";
  AppendString(out, source);
  out += '}';
}

// Whose result a resource is, where the row has a patient.
void AppendSubject(std::string& out, const std::string& patient) {
  if (patient.empty()) return;
  out += ",\"subject\":";
  AppendReference(out, patient);
}

// Begins with a comma, so a member must already stand in the object. The system is left out when
// empty, as a patient's may be.
void AppendIdentifier(std::string& out, std::string_view system, std::string_view value) {
  out += ",\"identifier\":[{";
  if (!system.empty()) {
    out += "\"system\":";
    AppendString(out, system);
    out += ',';
  }
  out += "\"value\":";
  AppendString(out, value);
  out += "}]";
}

// The same mark makes End send an update for a result that has an identity, so a resource stored
// earlier can take on the changed status.
std::string_view StatusOf(const FhirResult& result) {
  return result.enteredInError ? "entered-in-error" : "final";
}

void AppendObservation(std::string& out, const FhirResult& result, const FhirObservation& told,
                       const std::string& device, const std::string& patient) {
  const ObservationFacts& facts = told.facts;
  out += "{\"resourceType\":\"Observation\"";
  AppendSource(out, result.source);
  // The key tells the observations of one row apart, while the report carries the identity alone.
  if (!result.identity.empty())
    AppendIdentifier(out, kResultIdentifierSystem, result.identity + "." + std::string(told.key));
  out += ",\"status\":\"";
  out += StatusOf(result);
  out +=
      "\",\"category\":[{\"coding\":[{"
      "\"system\":\"http://terminology.hl7.org/CodeSystem/observation-category\",\"code\":"
      "\"laboratory\",\"display\":\"Laboratory\"}]}],\"code\":{";
  if (!facts.code.empty()) {
    out += "\"coding\":[";
    AppendCoding(out, kLoinc, facts.code, facts.display);
    out += "],";
  }
  // The text is written even when there is a code, and it is all that names an analyte whose unit
  // has no LOINC term.
  out += "\"text\":";
  AppendString(out, told.name);
  out += '}';
  AppendSubject(out, patient);
  AppendEffective(out, result.effective);
  // ReadObservation sets either a value or a reason for its absence, so just one of these two
  // members is written for its facts.
  if (facts.value) AppendValueQuantity(out, facts);
  if (!facts.absentReason.empty()) {
    out += ",\"dataAbsentReason\":{\"coding\":[";
    AppendCoding(out, "http://terminology.hl7.org/CodeSystem/data-absent-reason",
                 facts.absentReason);
    out += "]}";
  }
  if (!facts.interpretation.empty()) {
    out += ",\"interpretation\":[{\"coding\":[";
    AppendCoding(out, "http://terminology.hl7.org/CodeSystem/v3-ObservationInterpretation",
                 facts.interpretation);
    out += "]}]";
  }
  if (!device.empty()) {
    out += ",\"device\":";
    AppendReference(out, device);
  }
  out += '}';
}

void AppendReport(std::string& out, const FhirResult& result,
                  const std::vector<std::string>& results, const std::string& patient) {
  out += "{\"resourceType\":\"DiagnosticReport\"";
  AppendSource(out, result.source);
  if (!result.identity.empty()) AppendIdentifier(out, kResultIdentifierSystem, result.identity);
  out += ",\"status\":\"";
  out += StatusOf(result);
  out +=
      "\",\"category\":[{\"coding\":"
      "[{\"system\":\"http://terminology.hl7.org/CodeSystem/v2-0074\",\"code\":\"LAB\","
      "\"display\":\"Laboratory\"}]}],\"code\":{\"coding\":[{\"system\":\"http://loinc.org\","
      "\"code\":\"";
  out += kLipidPanel.code;
  out += "\",\"display\":\"";
  out += kLipidPanel.display;
  out += "\"}],\"text\":\"Lipid panel\"}";
  AppendSubject(out, patient);
  AppendEffective(out, result.effective);
  // FHIR's JSON has no empty arrays, so a report without observations has no result member at all.
  if (!results.empty()) {
    out += ",\"result\":[";
    for (std::size_t i = 0; i < results.size(); ++i) {
      if (i) out += ',';
      AppendReference(out, results[i]);
    }
    out += ']';
  }
  if (!result.conclusion.empty()) {
    out += ",\"conclusion\":";
    AppendString(out, result.conclusion);
  }
  out += '}';
}

void AppendDevice(std::string& out, const std::string& meterId) {
  out += "{\"resourceType\":\"Device\"";
  AppendIdentifier(out, kMeterIdentifierSystem, meterId);
  out += ",\"serialNumber\":";
  AppendString(out, meterId);
  out += '}';
}

void AppendPatient(std::string& out, const Patient& patient) {
  out += "{\"resourceType\":\"Patient\"";
  AppendIdentifier(out, patient.system, patient.identifier);
  out += ",\"name\":[{\"family\":";
  AppendString(out, patient.last);
  std::vector<const std::string*> given;
  // The pointers refer to the patient's own strings and are used only in this call. The first name
  // comes before the middle one, since the order of given names carries meaning.
  for (const std::string* name : {&patient.first, &patient.middle}) {
    if (!name->empty()) given.push_back(name);
  }
  if (!given.empty()) {
    out += ",\"given\":[";
    for (std::size_t i = 0; i < given.size(); ++i) {
      if (i) out += ',';
      AppendString(out, *given[i]);
    }
    out += ']';
  }
  out += "}]";
  if (!patient.gender.empty()) {
    out += ",\"gender\":";
    AppendString(out, patient.gender);
  }
  if (!patient.birthDate.empty()) {
    out += ",\"birthDate\":";
    AppendString(out, patient.birthDate);
  }
  out += '}';
}

// The search for an identifier, "identifier=system|value", each part a FhirSearchValue.
std::string TokenQuery(std::string_view system, std::string_view value) {
  std::string query = "identifier=";
  // This bar separates system from value and stays unescaped, while a bar inside either part is
  // escaped by FhirSearchValue.
  if (!system.empty()) query += FhirSearchValue(system) + "|";
  return query + FhirSearchValue(value);
}

}  // namespace

std::string FhirSearchValue(std::string_view text) {
  std::string told;
  for (const char c : text) {
    // Escaping comes before percent-encoding: "a|b" becomes "a\|b" and is then encoded. The other
    // way round, the encoded text would no longer show the characters to escape, and a server
    // would take them as separators.
    if (c == '\\' || c == '|' || c == ',' || c == '$') told += '\\';
    told += c;
  }
  return PercentEncoded(told, ":/");
}

// File "a", row 12 and revision 3 give "a.12.3", so a new revision of a row is a new identity and
// not a match for the old one.
std::string ResultIdentity(std::string_view file, std::int64_t row, std::int64_t revision) {
  return std::string(file) + "." + std::to_string(row) + "." + std::to_string(revision);
}

// Derives the UUID from a SHA-256 of the name, so equal names give equal URNs in every export. The
// first 32 hexadecimal digits are used, and the digits at 12 and 16 are replaced by the version
// and the variant.
std::string NameUuidUrn(std::string_view name) {
  std::string hex = Sha256Hex(name).substr(0, 32);
  hex[12] = '8';
  static constexpr char kVariant[] = "89ab";
  // The two low bits of the digit choose the variant digit: 'e' is 14, 14 & 3 is 2, and the result
  // is 'a'. This keeps two bits of the hash.
  const int nibble = hex[16] <= '9' ? hex[16] - '0' : hex[16] - 'a' + 10;
  hex[16] = kVariant[nibble & 3];
  return "urn:uuid:" + hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
         hex.substr(16, 4) + "-" + hex.substr(20);
}

std::string FhirEntries::UrnOf(std::string_view system, std::string_view value) {
  // Outside a transaction the name comes from the generator and differs from call to call, so the
  // caller must keep it for later references.
  if (!transaction_) return newUrn_();
  return NameUuidUrn(std::string(system) + "|" + std::string(value));
}

// Opens an entry and leaves it open for the resource and End. It returns out so that the call can
// stand as the first argument of an Append function, being evaluated before that function writes.
std::string& FhirEntries::Begin(std::string& out, const std::string& urn) {
  if (count_++) out += ",\n";
  out += "{\"fullUrl\":";
  AppendString(out, urn);
  out += ",\"resource\":";
  return out;
}

// Closes the entry. In a transaction there are three requests: a plain create without a condition,
// a PUT to the search when updating, and otherwise a create that the server skips if the search
// finds a match. An update without a condition is still a plain create.
void FhirEntries::End(std::string& out, std::string_view type, const std::string& condition,
                      bool update) {
  if (transaction_) {
    out += ",\"request\":{\"method\":";
    if (condition.empty()) {
      out += "\"POST\",\"url\":";
      AppendString(out, type);
    } else if (update) {
      out += "\"PUT\",\"url\":";
      AppendString(out, std::string(type) + "?" + condition);
    } else {
      out += "\"POST\",\"url\":";
      AppendString(out, type);
      out += ",\"ifNoneExist\":";
      AppendString(out, condition);
    }
    out += '}';
  }
  out += '}';
}

void FhirEntries::Append(std::string& out, const FhirResult& result) {
  std::string device;
  if (!result.meterId.empty()) {
    // The map yields one Device entry per meter ID for the life of this object; later rows only
    // take its URN.
    auto [known, added] = devices_.try_emplace(result.meterId);
    if (added) {
      known->second = UrnOf(kMeterIdentifierSystem, result.meterId);
      AppendDevice(Begin(out, known->second), result.meterId);
      End(out, "Device", TokenQuery(kMeterIdentifierSystem, result.meterId), false);
    }
    device = known->second;
  }
  std::string patient;
  if (result.patient) {
    const Patient& told = *result.patient;
    // The system is part of the key, so the same identifier under two systems makes two patients.
    // The details come from the first row that names the patient, and later rows do not change
    // them.
    auto [known, added] = patients_.try_emplace(told.system + "|" + told.identifier);
    if (added) {
      known->second = UrnOf(told.system, told.identifier);
      AppendPatient(Begin(out, known->second), told);
      End(out, "Patient", TokenQuery(told.system, told.identifier), false);
    }
    patient = known->second;
  }
  // Without an identity a result has nothing to be found by: it is plainly named.
  const bool identified = transaction_ && !result.identity.empty();
  // An empty key stands for the report itself: identity "a.12.3" gives "a.12.3", and with key "x"
  // it gives "a.12.3.x".
  const auto value = [&](std::string_view key) {
    return key.empty() ? result.identity : result.identity + "." + std::string(key);
  };
  // Hashes the same system and value that the condition searches for, so an entry's name and its
  // search agree.
  const auto name = [&](std::string_view key) {
    return identified ? NameUuidUrn(std::string(kResultIdentifierSystem) + "|" + value(key))
                      : newUrn_();
  };
  const auto condition = [&](std::string_view key) {
    return identified ? TokenQuery(kResultIdentifierSystem, value(key)) : std::string();
  };
  std::vector<std::string> results;
  // The observations are named before the report is written, because it lists them although their
  // entries follow. The names are kept, since a second call of newUrn_ would give others and break
  // the references.
  for (const FhirObservation& told : result.observations)
    results.push_back(name(told.key));
  AppendReport(Begin(out, name({})), result, results, patient);
  End(out, "DiagnosticReport", condition({}), result.enteredInError);
  // results and observations run in parallel, so index i gives an observation the name that the
  // report has already used for it.
  for (std::size_t i = 0; i < results.size(); ++i) {
    const FhirObservation& told = result.observations[i];
    AppendObservation(Begin(out, results[i]), result, told, device, patient);
    End(out, "Observation", condition(told.key), result.enteredInError);
  }
}

}  // namespace tessel
