/*
 * Turns the grid's stored rows into one FHIR transaction bundle and streams it as JSON.
 * WriteFhirBundle looks up the column positions once and then walks the rows, filling a FhirResult
 * for each from ReadObservation, ReadScore, FhirDateTime and the patient's columns. EntryWriter
 * writes the bundle's head when it is built, then the entries of one row at a time, and the
 * closing brackets in Finish, so the output is complete JSON only after Finish. Its FhirEntries
 * lives for the whole walk, which lets later rows refer to devices and patients already written.
 */
#include "export/FhirBundle.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "export/FhirResources.h"
#include "shell/AsciiText.h"
#include "shell/FdWriter.h"
#include "shell/RandomBytes.h"
#include "shell/ResultLine.h"
#include "shell/UrlText.h"
#include "store/DisplayTexts.h"
#include "store/GridRows.h"
#include "store/Patient.h"

namespace tessel {

namespace {

// The meter's number as a JSON number with the digits it was sent with, since FHIR reads a
// decimal's precision from them ("1.20" is not "1.2"); nothing when the text does not give value.
std::optional<std::string> SentDecimal(std::string_view sent, double value) {
  // Without a point, find gives npos and the whole text is taken, which leaves the fraction empty.
  std::string_view whole = sent.substr(0, sent.find('.'));
  std::string_view fraction =
      whole.size() < sent.size() ? sent.substr(whole.size() + 1) : std::string_view();
  // Digits alone are allowed on both sides, so a sign, an exponent or a second point is refused:
  // "1.2.3" splits into "1" and "2.3", and the point in the fraction fails.
  if (whole.find_first_not_of("0123456789") != std::string_view::npos ||
      fraction.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  // JSON has neither leading zeros nor a point without digits on both sides.
  while (whole.size() > 1 && whole.front() == '0')
    whole.remove_prefix(1);
  // "007.50" becomes "7.50", ".5" becomes "0.5" and "5." becomes "5"; trailing zeros of the
  // fraction stay.
  std::string number = whole.empty() ? "0" : std::string(whole);
  if (!fraction.empty()) number += "." + std::string(fraction);
  double read = 0;
  // The digits must read back as exactly the stored value, so a text that disagrees with it is
  // never exported. An empty text becomes "0" here and fails the comparison for a value above 0.
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), read);
  if (error != std::errc() || end != number.data() + number.size() || read != value)
    return std::nullopt;
  return number;
}

// A workstation as a URI: its role name, with what a URN does not carry percent-encoded.
std::string WorkstationUri(std::string_view role) {
  return "urn:tesselhb:workstation:" + PercentEncoded(role, "@");
}

// The bundle: its entries written a row at a time as they come; an empty bundle has no entry
// list, since FHIR's JSON has no empty arrays.
class EntryWriter {
 public:
  // The flag makes the entries those of a transaction, each with a request, to match the type
  // written in the head.
  explicit EntryWriter(FdWriter& out, std::function<std::string()> newUrn)
      : out_(out), entries_(true, std::move(newUrn)) {
    out_.Write("{\"resourceType\":\"Bundle\",\"type\":\"transaction\"");
  }
  void Write(const FhirResult& result) {
    // The list is opened in front of the first entry, in the same buffer that Append extends. Each
    // row adds at least its report, so the count is above 0 from the second row on.
    if (entries_.Count() == 0) row_ = ",\"entry\":[\n";
    entries_.Append(row_, result);
    out_.Write(row_);
    row_.clear();
  }
  void Finish() {
    out_.Write(entries_.Count() ? "\n]}\n" : "}\n");
    out_.Flush();
  }

 private:
  FdWriter& out_;
  FhirEntries entries_;
  std::string row_;
};

// The column positions of one analyte. A score has no flag or unit column and holds -1 in both,
// which is how the walk tells it from an observation.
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
  // A ratio has a fixed unit and code, whatever the stored unit text says, so it is tested before
  // the units are compared.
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
    // A unit other than the two known ones names no LOINC term, so the code stays empty and the
    // unit is passed on as text, with ucum left false.
    facts.display = analyte.observationName;
    facts.unit = std::string(TrimmedAscii(unit));
  }
  const std::string upperFlag = UpperAscii(flag);
  if (upperFlag != "NA" && value && std::isfinite(*value) && *value > 0) {
    facts.value = *value;
    facts.valueText = SentDecimal(ExtractValue(line, analyte.label).valueText, *value).value_or("");
    // The flag must equal a comparator as a whole, so at most one of them matches and their order
    // does not matter.
    for (const std::string_view comparator : {"<=", ">=", "<", ">"}) {
      if (flag == comparator) facts.comparator = comparator;
    }
  } else {
    facts.absentReason = "unknown";
    // Without a value the unit says nothing more: the analyte's code as a ratio's keeps its own.
    if (facts.code.empty()) code(analyte.mass);
  }
  // This is a search within the flag in any case of letters, and it also applies to a line without
  // a value. If both were found, the low mark would win, being set last.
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
  // The first ten characters are the "YYYY-MM-DD" part.
  if (!moment) return std::string(text, 10);
  // The sign is split off first, since dividing a negative offset would put a sign into both
  // parts: -210 gives 210, then 3 and 30, written "-03:30".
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
  // Six bits are overwritten in all, which leaves 122 random ones; a byte 6 of 0xAB becomes 0x4B,
  // and a byte 8 of 0xFF becomes 0xBF.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  // 8-4-4-4-12 hexadecimal digits, written directly: a bundle names several entries per row.
  std::string urn = "urn:uuid:xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx";
  constexpr char kDigits[] = "0123456789abcdef";
  std::size_t at = std::string_view("urn:uuid:").size();
  for (const unsigned char byte : bytes) {
    // The groups have even lengths, so a dash can only stand between two bytes and one test per
    // byte is enough.
    if (urn[at] == '-') ++at;
    urn[at++] = kDigits[byte >> 4];
    urn[at++] = kDigits[byte & 0xF];
  }
  return urn;
}

std::optional<ObservationFacts> ReadScore(const Analyte& analyte, std::string_view text,
                                          std::optional<double> value) {
  const std::string_view trimmed = TrimmedAscii(text);
  if (trimmed.empty()) return std::nullopt;
  ObservationFacts facts;
  facts.code = analyte.local.code;
  facts.display = analyte.local.display;
  const std::string digits(trimmed);
  char* end = nullptr;
  const double read = std::strtod(digits.c_str(), &end);
  // The text must be a number to its last character: "2.1" passes, while "2.1 x" stops at the
  // space and is told as unknown. The accepted text is kept as written, so its digits survive.
  if (*end == '\0' && value && std::isfinite(*value) && *value > 0 && read > 0) {
    facts.value = *value;
    facts.valueText = digits;
  } else {
    facts.absentReason = "unknown";
  }
  return facts;
}

std::string ScoreConclusion(const ObservationFacts& score) {
  // A score without a number gives no sentence, and AppendReport then leaves the conclusion out.
  if (score.valueText.empty()) return {};
  return score.display + ": " + score.valueText;
}

bool WriteFhirBundle(GridRows& rows, FdWriter& out,
                     const std::function<std::string(int row)>& identityOf,
                     const std::function<std::string()>& newUrn) {
  const int meterId = rows.CheckedIndex("fMeterID");
  // The patient's fields that a row tells, the identifier first.
  std::vector<std::pair<std::string Patient::*, int>> patientFields;
  for (const PatientField& field : kPatientFields) {
    if (!field.resultField.empty())
      patientFields.emplace_back(field.member, rows.FieldIndex(std::string(field.resultField)));
  }
  // A negative index marks a column the rows do not have. One missing patient column turns
  // patients off for the whole bundle, so no patient is written with fields left out for that
  // reason.
  const bool withPatients = std::none_of(patientFields.begin(), patientFields.end(),
                                         [](const auto& field) { return field.second < 0; });
  const int date = rows.CheckedIndex("fDate");
  const int time = rows.CheckedIndex("fTime_String");
  const int workstation = rows.FieldIndex("Workstation");
  std::vector<AnalyteFields> analytes;
  for (const Analyte& analyte : kAnalytes) {
    const bool score = !HasDisplay(analyte);
    // An analyte with neither a mass term nor the role of a score has nothing to be coded with and
    // is passed over.
    if (analyte.mass.code.empty() && !score) continue;
    analytes.push_back({&analyte, rows.CheckedIndex(Column(analyte, "_s")),
                        score ? -1 : rows.CheckedIndex(Column(analyte, "_Flag")),
                        score ? -1 : rows.CheckedIndex(Column(analyte, "_Unit")),
                        rows.CheckedIndex(Column(analyte, "_v"))});
  }
  EntryWriter entries(out, newUrn);
  bool anyPatient = false;
  // Both are reused from row to row. The result points to this patient, which is sound because the
  // row is written before the next one overwrites it.
  Patient patient;
  FhirResult result;
  rows.Walk([&](int row) {
    // Starting afresh keeps the last row's patient, observations and conclusion from passing into
    // this row.
    result = FhirResult();
    result.identity = identityOf ? identityOf(row) : std::string();
    result.meterId = std::string(TrimmedAscii(AsString(rows.Value(row, meterId))));
    // The identifier decides: a row where it is empty has no patient, even if other patient
    // columns are filled.
    if (withPatients && !AsString(rows.Value(row, patientFields.front().second)).empty()) {
      for (const auto& [member, field] : patientFields)
        patient.*member = AsString(rows.Value(row, field));
      result.patient = &patient;
      anyPatient = true;
    }
    const FieldValue when = rows.Value(row, date);
    // A time the meter sent unreadable was stored as midnight: the date alone is what is known.
    result.effective = IsNull(when) ? std::string() : FhirDateTime(AsFloat(when));
    // "2026-11-20T00:00:00+01:00" is cut to "2026-11-20"; the minimum keeps an empty date empty
    // instead of padding it.
    if (!MeterTimeOfDay(AsString(rows.Value(row, time))))
      result.effective.resize(std::min<std::size_t>(result.effective.size(), 10));
    for (const AnalyteFields& fields : analytes) {
      const FieldValue value = rows.Value(row, fields.value);
      const std::optional<double> number =
          IsNull(value) ? std::nullopt : std::optional<double>(AsFloat(value));
      const std::string line = AsString(rows.Value(row, fields.line));
      if (fields.flag < 0) {
        if (const auto score = ReadScore(*fields.analyte, line, number))
          result.conclusion = ScoreConclusion(*score);
        continue;
      }
      auto facts = ReadObservation(*fields.analyte, line, AsString(rows.Value(row, fields.flag)),
                                   AsString(rows.Value(row, fields.unit)), number);
      if (!facts) continue;
      // The second member is the key that ends the observation's identifier. Changing it would
      // change the names under which a server finds results sent earlier.
      result.observations.push_back(
          {fields.analyte->observationName, fields.analyte->columns.substr(1), std::move(*facts)});
    }
    result.source =
        workstation < 0 ? std::string() : WorkstationUri(AsString(rows.Value(row, workstation)));
    // Writing inside the walk keeps only one row's text in memory; an exception from here on
    // leaves the output without its end.
    entries.Write(result);
  });
  entries.Finish();
  return anyPatient;
}

}  // namespace tessel
