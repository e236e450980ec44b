#include "export/FhirBundle.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <random>
#include <vector>

#include "export/ExportRows.h"
#include "shell/AsciiText.h"
#include "shell/FdWriter.h"
#include "shell/Utf8.h"
#include "store/DisplayTexts.h"
#include "store/GridRows.h"

namespace tessel {

namespace {

constexpr char kLoinc[] = "http://loinc.org";
constexpr char kUcum[] = "http://unitsofmeasure.org";

struct AnalyteTerms {
  const char* prefix;  // of the four stored columns
  const char* name;
  const char* massCode;
  const char* massDisplay;
  const char* molarCode;  // nullptr: a ratio, without a unit
  const char* molarDisplay;
};

constexpr AnalyteTerms kTerms[] = {
    {"fCHOL", "Cholesterol", "2093-3", "Cholesterol [Mass/volume] in Serum or Plasma", "14647-2",
     "Cholesterol [Moles/volume] in Serum or Plasma"},
    {"fHDL", "HDL cholesterol", "2085-9", "Cholesterol in HDL [Mass/volume] in Serum or Plasma",
     "14646-4", "Cholesterol in HDL [Moles/volume] in Serum or Plasma"},
    {"fTRIG", "Triglyceride", "2571-8", "Triglyceride [Mass/volume] in Serum or Plasma", "14927-8",
     "Triglyceride [Moles/volume] in Serum or Plasma"},
    {"fCHOL_HDL", "Cholesterol/HDL ratio", "9830-1",
     "Cholesterol.total/Cholesterol in HDL [Mass Ratio] in Serum or Plasma", nullptr, nullptr},
    {"fLDL", "LDL cholesterol, calculated", "13457-7",
     "Cholesterol in LDL [Mass/volume] in Serum or Plasma by calculation", "39469-2",
     "Cholesterol in LDL [Moles/volume] in Serum or Plasma by calculation"},
};

std::string Json(std::string_view text) {
  std::string out = "\"";
  for (const char c : Utf8Text(text)) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
      out += escape;
    } else {
      out += c;
    }
  }
  return out + '"';
}

std::string Number(double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string Coding(const char* system, std::string_view code, std::string_view display = {}) {
  std::string coding = "{\"system\":" + Json(system) + ",\"code\":" + Json(code);
  if (!display.empty()) coding += ",\"display\":" + Json(display);
  return coding + "}";
}

std::string Reference(const std::string& urn) {
  return "{\"reference\":" + Json(urn) + "}";
}

std::string ValueQuantity(const ObservationFacts& facts) {
  std::string quantity = "{\"value\":" + Number(*facts.value);
  if (!facts.comparator.empty()) quantity += ",\"comparator\":" + Json(facts.comparator);
  if (!facts.unit.empty()) quantity += ",\"unit\":" + Json(facts.unit);
  if (facts.ucum) quantity += ",\"system\":" + Json(kUcum) + ",\"code\":" + Json(facts.unit);
  return quantity + "}";
}

std::string ObservationJson(const ObservationFacts& facts, const std::string& effective,
                            const std::string& device) {
  std::string json =
      "{\"resourceType\":\"Observation\",\"status\":\"final\",\"category\":[{\"coding\":[" +
      Coding("http://terminology.hl7.org/CodeSystem/observation-category", "laboratory",
             "Laboratory") +
      "]}],\"code\":{";
  if (!facts.code.empty())
    json += "\"coding\":[" + Coding(kLoinc, facts.code, facts.display) + "],";
  json += "\"text\":" + Json(facts.display) + "}";
  if (!effective.empty()) json += ",\"effectiveDateTime\":" + Json(effective);
  if (facts.value) json += ",\"valueQuantity\":" + ValueQuantity(facts);
  if (!facts.absentReason.empty()) {
    json += ",\"dataAbsentReason\":{\"coding\":[" +
            Coding("http://terminology.hl7.org/CodeSystem/data-absent-reason", facts.absentReason) +
            "]}";
  }
  if (!facts.interpretation.empty()) {
    json += ",\"interpretation\":[{\"coding\":[" +
            Coding("http://terminology.hl7.org/CodeSystem/v3-ObservationInterpretation",
                   facts.interpretation) +
            "]}]";
  }
  if (!device.empty()) json += ",\"device\":" + Reference(device);
  return json + "}";
}

std::string ReportJson(const std::vector<std::string>& results, const std::string& effective) {
  std::string json =
      "{\"resourceType\":\"DiagnosticReport\",\"status\":\"final\",\"category\":[{\"coding\":[" +
      Coding("http://terminology.hl7.org/CodeSystem/v2-0074", "LAB", "Laboratory") +
      "]}],\"code\":{\"coding\":[" +
      Coding(kLoinc, "24331-1", "Lipid 1996 panel - Serum or Plasma") +
      "],\"text\":\"Lipid panel\"}";
  if (!effective.empty()) json += ",\"effectiveDateTime\":" + Json(effective);
  if (!results.empty()) {
    json += ",\"result\":[";
    for (std::size_t i = 0; i < results.size(); ++i)
      json += (i ? "," : "") + Reference(results[i]);
    json += "]";
  }
  return json + "}";
}

std::string DeviceJson(const std::string& meterId) {
  return "{\"resourceType\":\"Device\",\"identifier\":[{\"value\":" + Json(meterId) +
         "}],\"serialNumber\":" + Json(meterId) + "}";
}

// The bundle's entries, written as they come; an empty bundle has no entry list, since FHIR's
// JSON has no empty arrays.
class EntryWriter {
 public:
  explicit EntryWriter(FdWriter& out) : out_(out) {
    out_.Write("{\"resourceType\":\"Bundle\",\"type\":\"collection\"");
  }
  void Add(const std::string& urn, const std::string& resource) {
    out_.Write(entries_++ ? ",\n" : ",\"entry\":[\n");
    out_.Write("{\"fullUrl\":" + Json(urn) + ",\"resource\":" + resource + "}");
  }
  void Finish() {
    out_.Write(entries_ ? "\n]}\n" : "}\n");
    out_.Flush();
  }

 private:
  FdWriter& out_;
  std::size_t entries_ = 0;
};

struct AnalyteFields {
  int line, flag, unit, value;
};

}  // namespace

std::optional<ObservationFacts> ReadObservation(Analyte analyte, std::string_view line,
                                                std::string_view flag, std::string_view unit,
                                                std::optional<double> value) {
  if (TrimmedAscii(line).empty()) return std::nullopt;
  const AnalyteTerms& terms = kTerms[static_cast<int>(analyte)];
  ObservationFacts facts;
  flag = TrimmedAscii(flag);
  const std::string_view unitWord = UnitWord(TrimmedAscii(unit));
  if (!terms.molarCode) {
    facts.code = terms.massCode, facts.display = terms.massDisplay;
    facts.unit = "{ratio}", facts.ucum = true;
  } else if (EqualsIgnoreCase(unitWord, "mg/dL")) {
    facts.code = terms.massCode, facts.display = terms.massDisplay;
    facts.unit = "mg/dL", facts.ucum = true;
  } else if (EqualsIgnoreCase(unitWord, "mmol/L")) {
    facts.code = terms.molarCode, facts.display = terms.molarDisplay;
    facts.unit = "mmol/L", facts.ucum = true;
  } else {
    facts.display = terms.name;
    facts.unit = std::string(TrimmedAscii(unit));
  }
  const std::string upperFlag = UpperAscii(flag);
  if (upperFlag != "NA" && value && std::isfinite(*value) && *value > 0) {
    facts.value = *value;
    for (const std::string_view comparator : {"<=", ">=", "<", ">"}) {
      if (flag == comparator) facts.comparator = comparator;
    }
  } else {
    facts.absentReason = "unknown";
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
  std::tm moment{};
  moment.tm_year = date.year - 1900;
  moment.tm_mon = date.month - 1;
  moment.tm_mday = date.day;
  moment.tm_hour = time.hour;
  moment.tm_min = time.minute;
  moment.tm_sec = time.second;
  moment.tm_isdst = -1;  // the zone's rule for that day
  const std::time_t since = std::mktime(&moment);
  std::tm zoned{};
  // A time without its offset is no FHIR dateTime: the date alone is given then.
  if (since == -1 || !localtime_r(&since, &zoned)) return std::string(text, 10);
  // Zones lie within a day of UTC.
  const int offset = static_cast<int>(zoned.tm_gmtoff / 60 % (24 * 60));
  const int minutes = offset < 0 ? -offset : offset;
  char zone[16];
  std::snprintf(zone, sizeof zone, "%c%02d:%02d", offset < 0 ? '-' : '+', minutes / 60,
                minutes % 60);
  return text + std::string(zone);
}

std::string RandomUuidUrn() {
  static thread_local std::mt19937_64 generator{[] {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device()};
    return std::mt19937_64(seed);
  }()};
  const std::uint64_t high = (generator() & ~0xF000ull) | 0x4000ull;       // version 4
  const std::uint64_t low = (generator() & ~(3ull << 62)) | (2ull << 62);  // RFC 4122 variant
  char text[48];
  std::snprintf(text, sizeof text, "urn:uuid:%08llx-%04llx-%04llx-%04llx-%012llx",
                static_cast<unsigned long long>(high >> 32),
                static_cast<unsigned long long>((high >> 16) & 0xFFFF),
                static_cast<unsigned long long>(high & 0xFFFF),
                static_cast<unsigned long long>(low >> 48),
                static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFull));
  return text;
}

void WriteFhirBundle(GridRows& rows, FdWriter& out, const std::function<std::string()>& newUrn) {
  const int meterId = rows.CheckedIndex("fMeterID");
  const int date = rows.CheckedIndex("fDate");
  std::vector<AnalyteFields> analytes;
  for (const AnalyteTerms& terms : kTerms) {
    const std::string prefix = terms.prefix;
    analytes.push_back({rows.CheckedIndex(prefix + "_s"), rows.CheckedIndex(prefix + "_Flag"),
                        rows.CheckedIndex(prefix + "_Unit"), rows.CheckedIndex(prefix + "_v")});
  }
  std::map<std::string, std::string> devices;  // meter ID → its Device's entry
  EntryWriter entries(out);
  ForEachRow(rows, [&](int row) {
    const std::string meter(TrimmedAscii(AsString(rows.Value(row, meterId))));
    std::string device;
    if (!meter.empty()) {
      auto [known, added] = devices.try_emplace(meter);
      if (added) {
        known->second = newUrn();
        entries.Add(known->second, DeviceJson(meter));
      }
      device = known->second;
    }
    const FieldValue when = rows.Value(row, date);
    const std::string effective = IsNull(when) ? std::string() : FhirDateTime(AsFloat(when));
    std::vector<std::pair<std::string, std::string>> observations;
    for (std::size_t a = 0; a < analytes.size(); ++a) {
      const AnalyteFields& fields = analytes[a];
      const FieldValue value = rows.Value(row, fields.value);
      const auto facts = ReadObservation(
          static_cast<Analyte>(a), AsString(rows.Value(row, fields.line)),
          AsString(rows.Value(row, fields.flag)), AsString(rows.Value(row, fields.unit)),
          IsNull(value) ? std::nullopt : std::optional<double>(AsFloat(value)));
      if (facts) observations.emplace_back(newUrn(), ObservationJson(*facts, effective, device));
    }
    std::vector<std::string> results;
    for (const auto& observation : observations)
      results.push_back(observation.first);
    entries.Add(newUrn(), ReportJson(results, effective));
    for (const auto& [urn, json] : observations)
      entries.Add(urn, json);
  });
  entries.Finish();
}

}  // namespace tessel
