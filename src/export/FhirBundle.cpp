#include "export/FhirBundle.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "shell/AsciiText.h"
#include "shell/FdWriter.h"
#include "shell/RandomBytes.h"
#include "shell/ResultLine.h"
#include "shell/Utf8.h"
#include "store/DisplayTexts.h"
#include "store/GridRows.h"
#include "store/Patient.h"

namespace tessel {

namespace {

constexpr char kLoinc[] = "http://loinc.org";
constexpr char kUcum[] = "http://unitsofmeasure.org";

// Appends text as a JSON string: UTF-8 (see Utf8Text), with what JSON escapes escaped.
void AppendString(std::string& out, std::string_view text) {
  out += '"';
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

void AppendNumber(std::string& out, double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  out.append(text, result.ptr);
}

// The meter's number as a JSON number with the digits it was sent with, since FHIR reads a
// decimal's precision from them ("1.20" is not "1.2"); nothing when the text does not give value.
std::optional<std::string> SentDecimal(std::string_view sent, double value) {
  std::string_view whole = sent.substr(0, sent.find('.'));
  std::string_view fraction =
      whole.size() < sent.size() ? sent.substr(whole.size() + 1) : std::string_view();
  if (whole.find_first_not_of("0123456789") != std::string_view::npos ||
      fraction.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  // JSON has neither leading zeros nor a point without digits on both sides.
  while (whole.size() > 1 && whole.front() == '0')
    whole.remove_prefix(1);
  std::string number = whole.empty() ? "0" : std::string(whole);
  if (!fraction.empty()) number += "." + std::string(fraction);
  double read = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), read);
  if (error != std::errc() || end != number.data() + number.size() || read != value)
    return std::nullopt;
  return number;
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

void AppendValueQuantity(std::string& out, const ObservationFacts& facts) {
  out += ",\"valueQuantity\":{\"value\":";
  if (facts.valueText.empty()) {
    AppendNumber(out, *facts.value);
  } else {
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

// A workstation as a URI: its role name, with what a URN does not carry percent-encoded.
std::string WorkstationUri(std::string_view role) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "urn:tesselhb:workstation:";
  for (const char c : role) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '@') {
      uri += c;
    } else {
      uri += '%';
      uri += kHex[byte >> 4];
      uri += kHex[byte & 0xF];
    }
  }
  return uri;
}

// Whose result a resource is, where the row has a patient.
void AppendSubject(std::string& out, const std::string& patient) {
  if (patient.empty()) return;
  out += ",\"subject\":";
  AppendReference(out, patient);
}

void AppendObservation(std::string& out, const ObservationFacts& facts, std::string_view name,
                       const std::string& effective, const std::string& device,
                       const std::string& source, const std::string& patient) {
  out += "{\"resourceType\":\"Observation\"";
  AppendSource(out, source);
  out +=
      ",\"status\":\"final\",\"category\":[{\"coding\":[{"
      "\"system\":\"http://terminology.hl7.org/CodeSystem/observation-category\",\"code\":"
      "\"laboratory\",\"display\":\"Laboratory\"}]}],\"code\":{";
  if (!facts.code.empty()) {
    out += "\"coding\":[";
    AppendCoding(out, kLoinc, facts.code, facts.display);
    out += "],";
  }
  out += "\"text\":";
  AppendString(out, name);
  out += '}';
  AppendSubject(out, patient);
  AppendEffective(out, effective);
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

void AppendReport(std::string& out, const std::vector<std::string>& results,
                  const std::string& effective, const std::string& source,
                  const std::string& patient) {
  out += "{\"resourceType\":\"DiagnosticReport\"";
  AppendSource(out, source);
  out +=
      ",\"status\":\"final\",\"category\":[{\"coding\":"
      "[{\"system\":\"http://terminology.hl7.org/CodeSystem/v2-0074\",\"code\":\"LAB\","
      "\"display\":\"Laboratory\"}]}],\"code\":{\"coding\":[{\"system\":\"http://loinc.org\","
      "\"code\":\"";
  out += kLipidPanel.code;
  out += "\",\"display\":\"";
  out += kLipidPanel.display;
  out += "\"}],\"text\":\"Lipid panel\"}";
  AppendSubject(out, patient);
  AppendEffective(out, effective);
  if (!results.empty()) {
    out += ",\"result\":[";
    for (std::size_t i = 0; i < results.size(); ++i) {
      if (i) out += ',';
      AppendReference(out, results[i]);
    }
    out += ']';
  }
  out += '}';
}

void AppendDevice(std::string& out, const std::string& meterId) {
  out += "{\"resourceType\":\"Device\",\"identifier\":[{\"value\":";
  AppendString(out, meterId);
  out += "}],\"serialNumber\":";
  AppendString(out, meterId);
  out += '}';
}

// A row's patient, as its patient fields tell it.
void AppendPatient(std::string& out, const Patient& patient) {
  out += "{\"resourceType\":\"Patient\",\"identifier\":[{";
  if (!patient.system.empty()) {
    out += "\"system\":";
    AppendString(out, patient.system);
    out += ',';
  }
  out += "\"value\":";
  AppendString(out, patient.identifier);
  out += "}],\"name\":[{\"family\":";
  AppendString(out, patient.last);
  std::vector<const std::string*> given;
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

// The bundle's entries, gathered a row at a time and written as they come; an empty bundle has
// no entry list, since FHIR's JSON has no empty arrays.
class EntryWriter {
 public:
  explicit EntryWriter(FdWriter& out) : out_(out) {
    out_.Write("{\"resourceType\":\"Bundle\",\"type\":\"collection\"");
  }
  // Starts an entry of that name; its resource is appended to the text returned.
  std::string& Begin(std::string_view urn) {
    row_ += entries_++ ? ",\n" : ",\"entry\":[\n";
    row_ += "{\"fullUrl\":";
    AppendString(row_, urn);
    row_ += ",\"resource\":";
    return row_;
  }
  void End() { row_ += '}'; }
  void EndRow() {
    out_.Write(row_);
    row_.clear();
  }
  void Finish() {
    out_.Write(entries_ ? "\n]}\n" : "}\n");
    out_.Flush();
  }

 private:
  FdWriter& out_;
  std::string row_;
  std::size_t entries_ = 0;
};

struct AnalyteFields {
  const Analyte* analyte;
  int line, flag, unit, value;
};

}  // namespace

std::optional<ObservationFacts> ReadObservation(const Analyte& analyte, std::string_view line,
                                                std::string_view flag, std::string_view unit,
                                                std::optional<double> value) {
  if (TrimmedAscii(line).empty()) return std::nullopt;
  ObservationFacts facts;
  const auto code = [&](const LoincTerm& term) {
    facts.code = term.code, facts.display = term.display;
  };
  flag = TrimmedAscii(flag);
  const std::string_view unitWord = UnitWord(TrimmedAscii(unit));
  if (analyte.kind == AnalyteKind::Ratio) {
    code(analyte.mass);
    facts.unit = "{ratio}", facts.ucum = true;
  } else if (EqualsIgnoreCase(unitWord, "mg/dL")) {
    code(analyte.mass);
    facts.unit = "mg/dL", facts.ucum = true;
  } else if (EqualsIgnoreCase(unitWord, "mmol/L")) {
    code(analyte.molar);
    facts.unit = "mmol/L", facts.ucum = true;
  } else {
    facts.display = analyte.observationName;
    facts.unit = std::string(TrimmedAscii(unit));
  }
  const std::string upperFlag = UpperAscii(flag);
  if (upperFlag != "NA" && value && std::isfinite(*value) && *value > 0) {
    facts.value = *value;
    facts.valueText = SentDecimal(ExtractValue(line, analyte.label).valueText, *value).value_or("");
    for (const std::string_view comparator : {"<=", ">=", "<", ">"}) {
      if (flag == comparator) facts.comparator = comparator;
    }
  } else {
    facts.absentReason = "unknown";
    // Without a value the unit says nothing more: the analyte's code as a ratio's keeps its own.
    if (facts.code.empty()) code(analyte.mass);
  }
  if (upperFlag.find("HI") != std::string::npos) facts.interpretation = "H";
  if (upperFlag.find("LO") != std::string::npos) facts.interpretation = "L";
  return facts;
}

std::string FhirDateTime(TDateTime local) {
  DateParts date;
  TimeParts time;
  DecodeDateTime(local, date, time);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", date.year, date.month, date.day,
                time.hour, time.minute, time.second);
  // A time without its offset is no FHIR dateTime: the date alone is given then.
  const auto moment = ResolveLocalTime(local);
  if (!moment) return std::string(text, 10);
  const int offset = moment->offsetMinutes;
  const int minutes = offset < 0 ? -offset : offset;
  char zone[16];
  std::snprintf(zone, sizeof zone, "%c%02d:%02d", offset < 0 ? '-' : '+', minutes / 60,
                minutes % 60);
  return text + std::string(zone);
}

std::string RandomUuidUrn() {
  std::array<unsigned char, 16> bytes;
  TakeRandom(bytes);
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  // 8-4-4-4-12 hexadecimal digits, written directly: a bundle names several entries per row.
  std::string urn = "urn:uuid:xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx";
  constexpr char kDigits[] = "0123456789abcdef";
  std::size_t at = std::string_view("urn:uuid:").size();
  for (const unsigned char byte : bytes) {
    if (urn[at] == '-') ++at;
    urn[at++] = kDigits[byte >> 4];
    urn[at++] = kDigits[byte & 0xF];
  }
  return urn;
}

bool WriteFhirBundle(GridRows& rows, FdWriter& out, const std::function<std::string()>& newUrn) {
  const int meterId = rows.CheckedIndex("fMeterID");
  // The patient's fields that a row tells, the identifier first.
  std::vector<std::pair<std::string Patient::*, int>> patientFields;
  for (const PatientField& field : kPatientFields) {
    if (!field.resultField.empty())
      patientFields.emplace_back(field.member, rows.FieldIndex(std::string(field.resultField)));
  }
  const bool withPatients = std::none_of(patientFields.begin(), patientFields.end(),
                                         [](const auto& field) { return field.second < 0; });
  std::map<std::string, std::string> patients;  // identifier → its Patient's entry
  const int date = rows.CheckedIndex("fDate");
  const int time = rows.CheckedIndex("fTime_String");
  const int workstation = rows.FieldIndex("Workstation");
  std::vector<AnalyteFields> analytes;
  for (const Analyte& analyte : kAnalytes) {
    if (analyte.mass.code.empty()) continue;
    analytes.push_back({&analyte, rows.CheckedIndex(Column(analyte, "_s")),
                        rows.CheckedIndex(Column(analyte, "_Flag")),
                        rows.CheckedIndex(Column(analyte, "_Unit")),
                        rows.CheckedIndex(Column(analyte, "_v"))});
  }
  std::map<std::string, std::string> devices;  // meter ID → its Device's entry
  EntryWriter entries(out);
  std::vector<std::string> results;
  std::vector<ObservationFacts> observations;
  std::vector<std::string_view> names;
  rows.Walk([&](int row) {
    const std::string meter(TrimmedAscii(AsString(rows.Value(row, meterId))));
    std::string device;
    if (!meter.empty()) {
      auto [known, added] = devices.try_emplace(meter);
      if (added) {
        known->second = newUrn();
        AppendDevice(entries.Begin(known->second), meter);
        entries.End();
      }
      device = known->second;
    }
    std::string patient;
    const std::string identifier =
        withPatients ? AsString(rows.Value(row, patientFields.front().second)) : std::string();
    if (!identifier.empty()) {
      auto [known, added] = patients.try_emplace(identifier);
      if (added) {
        known->second = newUrn();
        Patient facts;
        for (const auto& [member, field] : patientFields)
          facts.*member = AsString(rows.Value(row, field));
        AppendPatient(entries.Begin(known->second), facts);
        entries.End();
      }
      patient = known->second;
    }
    const FieldValue when = rows.Value(row, date);
    // A time the meter sent unreadable was stored as midnight: the date alone is what is known.
    std::string effective = IsNull(when) ? std::string() : FhirDateTime(AsFloat(when));
    if (!MeterTimeOfDay(AsString(rows.Value(row, time))))
      effective.resize(std::min<std::size_t>(effective.size(), 10));
    results.clear();
    observations.clear();
    names.clear();
    for (const AnalyteFields& fields : analytes) {
      const FieldValue value = rows.Value(row, fields.value);
      auto facts = ReadObservation(
          *fields.analyte, AsString(rows.Value(row, fields.line)),
          AsString(rows.Value(row, fields.flag)), AsString(rows.Value(row, fields.unit)),
          IsNull(value) ? std::nullopt : std::optional<double>(AsFloat(value)));
      if (!facts) continue;
      results.push_back(newUrn());
      observations.push_back(std::move(*facts));
      names.push_back(fields.analyte->observationName);
    }
    const std::string source =
        workstation < 0 ? std::string() : WorkstationUri(AsString(rows.Value(row, workstation)));
    AppendReport(entries.Begin(newUrn()), results, effective, source, patient);
    entries.End();
    for (std::size_t i = 0; i < observations.size(); ++i) {
      AppendObservation(entries.Begin(results[i]), observations[i], names[i], effective, device,
                        source, patient);
      entries.End();
    }
    entries.EndRow();
  });
  entries.Finish();
  return !patients.empty();
}

}  // namespace tessel
