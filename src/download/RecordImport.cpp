#include "download/RecordImport.h"

#include <charconv>
#include <exception>

#include "shell/AppPaths.h"
#include "shell/AsciiText.h"
#include "shell/DateTimeText.h"
#include "shell/DebugLog.h"
#include "shell/MessageBox.h"
#include "store/ResultSet.h"

namespace tessel {

namespace {

// Leading blanks, an optional sign and decimal digits; the default otherwise.
int IntegerOr(std::string_view text, int defaultValue) {
  while (!text.empty() && text.front() == ' ')
    text.remove_prefix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return text.empty() || error != std::errc() || end != text.data() + text.size() ? defaultValue
                                                                                  : value;
}

constexpr struct {
  std::string_view label;
  std::string_view prefix;  // of the four columns
  std::string TMeterRecord::*line;
} kAnalytes[] = {
    {"CHOL:", "fCHOL", &TMeterRecord::CholLine},
    {"HDL:", "fHDL", &TMeterRecord::HdlLine},
    {"TRIG:", "fTRIG", &TMeterRecord::TrigLine},
    {"CHOL/HDL:", "fCHOL_HDL", &TMeterRecord::CholHdlLine},
    {"LDL:", "fLDL", &TMeterRecord::LdlLine},
};

void WriteDateAndTime(ResultSet& results, const TMeterRecord& record, TDateTime date,
                      TDateTime now) {
  TDateTime time = 0;
  if (!TryStrToTime(record.TimeText, time)) time = 0;
  results.SetValue("fTime", date + time);
  results.SetValue("fTime_String", record.TimeText);
  results.SetValue("fDateTime_String", record.DateOrder);
  results.SetValue("fDate", date + time);
  results.SetValue("fDateTime", now);
}

void WriteResults(ResultSet& results, const TMeterRecord& record) {
  for (const auto& analyte : kAnalytes) {
    const std::string& line = record.*analyte.line;
    const std::string unit = TrailingUnit(line);
    const ExtractedValue extracted = ExtractValue(line, analyte.label);
    const std::string prefix(analyte.prefix);
    results.SetValue(prefix + "_s", line);
    if (unit != "NA") results.SetValue(prefix + "_v", ValueOf(extracted.valueText));
    results.SetValue(prefix + "_Unit", unit);
    results.SetValue(prefix + "_Flag", extracted.flag);
  }
  const std::string chdUnit = TrailingUnit(record.ChdLine);
  const ExtractedValue chd = ExtractValue(record.ChdLine, "CHD:");
  results.SetValue("fCHD_s", TextAfterLabel(record.ChdLine, "CHD:"));
  if (chdUnit != "NA") results.SetValue("fCHD_v", ValueOf(chd.valueText));
}

}  // namespace

std::string TextAfterLabel(std::string_view line, std::string_view label) {
  const auto at = line.find(label);
  return std::string(at == std::string_view::npos ? line : line.substr(at + label.size()));
}

ExtractedValue ExtractValue(std::string_view line, std::string_view label) {
  const auto at = line.find(label);
  if (at == std::string_view::npos) return {std::string(line), {}};
  std::string_view rest = line.substr(at + label.size());
  while (!rest.empty() && rest.front() == ' ')
    rest.remove_prefix(1);
  if (rest.empty()) return {};

  std::size_t start = 0;
  while (start < rest.size() && !IsDigit(rest[start]) && rest[start] != '.')
    ++start;
  ExtractedValue result{{}, std::string(rest.substr(0, start))};
  std::string_view number = rest.substr(start);
  while (!number.empty() && !IsDigit(number.back()) && number.back() != '.') {
    number.remove_suffix(1);
  }
  double value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (!number.empty() && error == std::errc() && end == number.data() + number.size()) {
    result.valueText = number;
  }
  return result;
}

std::string TrailingUnit(std::string_view line) {
  const auto last = line.find_last_of("0123456789.:");
  if (line.empty() || last == line.size() - 1) return {};
  const std::string_view after = last == std::string_view::npos ? line : line.substr(last + 1);
  const auto na = after.find("NA");
  return std::string(na == std::string_view::npos ? after : after.substr(na + 2));
}

bool IsNumeric(std::string_view text) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < text.size() && IsDigit(text[i]))
      ++i;
    return i > start;
  };
  while (i < text.size() && text[i] == ' ')
    ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  if (!digits()) return false;
  if (i < text.size() && text[i] == '.') {
    ++i;
    digits();
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == text.size();
}

std::optional<TDateTime> RecordDate(std::string_view dateText) {
  if (dateText.size() < 10) return std::nullopt;
  const auto year = dateText.substr(0, 4);
  const auto month = dateText.substr(5, 2);
  const auto day = dateText.substr(8, 2);
  if (!IsNumeric(year) || !IsNumeric(month) || !IsNumeric(day)) return std::nullopt;
  return TryEncodeDate(IntegerOr(year, 2010), IntegerOr(month, 12), IntegerOr(day, 1));
}

double ValueOf(const std::string& valueText) {
  double value = 0;
  const auto [end, error] =
      std::from_chars(valueText.data(), valueText.data() + valueText.size(), value);
  return error == std::errc() && end == valueText.data() + valueText.size() ? value : 0;
}

void ImportRecords(TMeterRecordQuery& queue, const ImportContext& context) {
  ResultSet& results = context.results;
  for (TMeterRecord record; queue.Pop(record);) {
    results.Append();
    results.SetValue("fMeterID",
                     record.IdLine.empty() ? "NONE" : TextAfterLabel(record.IdLine, "ID:"));
    results.SetValue("fPatientID", std::int64_t{-1000});

    const auto date = RecordDate(record.DateText);
    if (!date) {
      results.Cancel();
      // The result is lost; the log lets the dropped record be traced.
      context.log.Write("Record dropped for its date: date \"" + record.DateText + "\", time \"" +
                        record.TimeText + "\", identification \"" + record.IdLine + "\"");
      continue;
    }
    try {
      WriteDateAndTime(results, record, *date, context.now());
    } catch (const std::exception&) {
      context.box.Show("Error Data\r\n" + record.IdLine + "\r\n" + record.DateText + " " +
                           record.TimeText + "\r\n" + record.CholLine + "\r\n" + record.HdlLine +
                           "\r\n" + record.TrigLine + "\r\n" + record.CholHdlLine + "\r\n" +
                           record.LdlLine,
                       kApplicationTitle, BoxIcon::None, BoxButtons::Ok);
    }
    try {
      WriteResults(results, record);
    } catch (const std::exception& error) {
      context.box.Show(std::string(error.what()) + "\r\n\r\r" + record.DateText + record.TimeText +
                           record.IdLine + record.CholLine + record.HdlLine + record.TrigLine +
                           record.CholHdlLine + "," + record.LdlLine,
                       kApplicationTitle, BoxIcon::None, BoxButtons::Ok);
    }
    try {
      results.Post();
      ++context.counters.TransferCount;
      ++context.counters.ReceivedCount;
    } catch (const std::exception&) {
      results.Cancel();
    }
  }
  context.setStatus("Processing " + std::to_string(context.counters.TransferCount) + " rec.");
  results.UpdateBatch();
}

}  // namespace tessel
