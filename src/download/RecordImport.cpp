#include "download/RecordImport.h"

#include <array>
#include <charconv>
#include <exception>

#include "shell/AsciiText.h"
#include "shell/ControlEscape.h"
#include "shell/DateTimeText.h"
#include "store/DataModule.h"
#include "store/ResultSet.h"
#include "store/Schema.h"
#include "store/Sqlite.h"

namespace tessel {

namespace {

// Leading blanks, an optional sign and decimal digits; nothing otherwise.
std::optional<int> Integer(std::string_view text) {
  while (!text.empty() && text.front() == ' ')
    text.remove_prefix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The columns the import writes, looked up once per call.
struct Columns {
  explicit Columns(const ResultSet& results)
      : meterId(results.CheckedIndex("fMeterID")),
        patientId(results.CheckedIndex("fPatientID")),
        time(results.CheckedIndex("fTime")),
        timeString(results.CheckedIndex("fTime_String")),
        dateOrder(results.CheckedIndex("fDateTime_String")),
        date(results.CheckedIndex("fDate")),
        imported(results.CheckedIndex("fDateTime")) {
    for (std::size_t a = 0; a < kAnalyteCount; ++a) {
      const Analyte& analyte = kAnalytes[a];
      analytes[a] = {results.CheckedIndex(Column(analyte, "_s")),
                     results.CheckedIndex(Column(analyte, "_v"))};
      if (HasDisplay(analyte)) {
        analytes[a].unit = results.CheckedIndex(Column(analyte, "_Unit"));
        analytes[a].flag = results.CheckedIndex(Column(analyte, "_Flag"));
      }
    }
  }

  int meterId, patientId, time, timeString, dateOrder, date, imported;
  struct Stored {
    int line, value, unit = -1, flag = -1;
  };
  std::array<Stored, kAnalyteCount> analytes;
};

void WriteDateAndTime(ResultSet& results, const Columns& columns, const TMeterRecord& record,
                      TDateTime date, TDateTime now) {
  // Midnight when the text is no time.
  const TDateTime time = MeterTimeOfDay(record.TimeText).value_or(0);
  results.SetValue(columns.time, date + time);
  results.SetValue(columns.timeString, record.TimeText);
  results.SetValue(columns.dateOrder, record.DateOrder);
  results.SetValue(columns.date, date + time);
  results.SetValue(columns.imported, now);
}

void WriteResults(ResultSet& results, const Columns& columns, const TMeterRecord& record) {
  for (std::size_t a = 0; a < kAnalyteCount; ++a) {
    const Analyte& analyte = kAnalytes[a];
    const std::string& line = record.Lines[a];
    const std::string unit = TrailingUnit(line);
    const ExtractedValue extracted = ExtractValue(line, analyte.label);
    const Columns::Stored& column = columns.analytes[a];
    // A score keeps its text without the label, and has no unit or flag of its own.
    results.SetValue(column.line, HasDisplay(analyte) ? line : TextAfterLabel(line, analyte.label));
    if (unit != "NA") results.SetValue(column.value, ValueOf(extracted.valueText));
    if (!HasDisplay(analyte)) continue;
    results.SetValue(column.unit, unit);
    results.SetValue(column.flag, extracted.flag);
  }
}

std::string DateTimeErrorText(const TMeterRecord& record) {
  std::string text =
      "Error Data\r\n" + record.IdLine + "\r\n" + record.DateText + " " + record.TimeText;
  for (const std::string_view line : WholeLines(record))
    text.append("\r\n").append(line);
  return text;
}

// The lines joined without separators, but for a comma before the last.
std::string ResultsErrorText(const std::string& reason, const TMeterRecord& record) {
  std::string text = reason + "\r\n\r\r" + record.DateText + record.TimeText + record.IdLine;
  const auto lines = WholeLines(record);
  for (std::size_t i = 0; i < lines.size(); ++i)
    text.append(i + 1 == lines.size() && i > 0 ? "," : "").append(lines[i]);
  return text;
}

}  // namespace

std::vector<std::string_view> WholeLines(const TMeterRecord& record) {
  std::vector<std::string_view> lines;
  for (std::size_t a = 0; a < kAnalyteCount; ++a) {
    if (HasDisplay(kAnalytes[a])) lines.push_back(record.Lines[a]);
  }
  return lines;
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
  // A piece that is a number but no integer ("1.", "1e03") makes the date bad: a default year,
  // month or day would store the result under a date the meter never gave.
  const auto y = Integer(year), m = Integer(month), d = Integer(day);
  if (!y || !m || !d) return std::nullopt;
  return TryEncodeDate(*y, *m, *d);
}

double ValueOf(const std::string& valueText) {
  double value = 0;
  const auto [end, error] =
      std::from_chars(valueText.data(), valueText.data() + valueText.size(), value);
  return error == std::errc() && end == valueText.data() + valueText.size() ? value : 0;
}

ImportReport ImportRecords(TMeterRecordQuery& queue, const ImportContext& context) {
  ResultSet& results = context.results;
  ImportReport report;
  // Controls follow again once at the end, so the grid is redrawn once, not per row.
  results.DisableControls();
  struct Enable {
    ResultSet& results;
    ~Enable() { results.EnableControls(); }
  } enable{results};
  if (!results.Active()) results.Open();
  const Columns columns(results);

  int unlogged = 0;  // rows of this call whose records the raw log lacks
  // A record leaves the queue only once its row is started, so a failure loses none.
  for (TMeterRecord record;;) {
    results.Append();
    if (!queue.Pop(record)) {
      results.Cancel();
      break;
    }
    results.SetValue(columns.meterId,
                     record.IdLine.empty() ? "NONE" : TextAfterLabel(record.IdLine, "ID:"));
    results.SetValue(columns.patientId, kSystemProvider);

    const auto date = RecordDate(record.DateText);
    if (!date) {
      results.Cancel();
      // The result is lost; the log lets the dropped record be traced.
      const std::string sent = EscapedControls(record.DateText);
      report.notes.push_back({ImportNote::Cause::DroppedForDate,
                              "Record dropped for its date: date \"" + sent + "\", time \"" +
                                  EscapedControls(record.TimeText) + "\", identification \"" +
                                  EscapedControls(record.IdLine) + "\"",
                              sent});
      ++context.counters.DroppedCount;
      continue;
    }
    try {
      WriteDateAndTime(results, columns, record, *date, context.now());
    } catch (const std::exception&) {
      report.notes.push_back({ImportNote::Cause::DateTimeError, DateTimeErrorText(record)});
    }
    try {
      WriteResults(results, columns, record);
    } catch (const std::exception& error) {
      report.notes.push_back(
          {ImportNote::Cause::ResultsError, ResultsErrorText(error.what(), record)});
    }
    try {
      results.Post();
      if (!record.Logged) ++unlogged;
    } catch (const std::exception&) {
      results.Cancel();
    }
  }
  // Rows count once they are in the database: a failed batch stays pending, uncounted, for the
  // next write.
  const int written = results.PendingCount();
  try {
    results.UpdateBatch();
  } catch (const DatabaseError& error) {
    report.writeFailure = error.what();
    context.counters.UnloggedPending += unlogged;
    return report;
  }
  context.counters.UnloggedPending = 0;
  context.counters.TransferCount += written;
  context.counters.ReceivedCount += written;
  context.setStatus("Processing " + std::to_string(context.counters.TransferCount) + " rec.");
  return report;
}

}  // namespace tessel
