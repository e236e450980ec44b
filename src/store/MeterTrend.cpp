/*
 * Lists the meters that have results and builds one meter's trend, joining the result table
 * Result_Log with the history Result_Log_His. TrendColumns fixes the column order, Read walks the
 * rows newest first by that order, and AddTrendPoint turns each analyte's four columns into at
 * most one point. The points are turned to oldest first only at the end. The class keeps nothing
 * but the database reference, so each call queries the tables afresh.
 */
#include "store/MeterTrend.h"

#include <algorithm>

#include "shell/AsciiText.h"
#include "store/DisplayTexts.h"
#include "store/FieldValue.h"
#include "store/Schema.h"
#include "store/Sqlite.h"

namespace tessel {

namespace {

std::string Text(const Statement& row, int column) {
  return row.IsNull(column) ? std::string() : row.Text(column);
}

}  // namespace

// Read finds its columns by position, so the date must stay first and the four suffixes in this
// order.
std::string TrendColumns() {
  std::string columns = "fDate";
  for (const Analyte* analyte : TrendAnalytes()) {
    for (const char* suffix : {"_s", "_v", "_Unit", "_Flag"})
      columns += ", " + Column(*analyte, suffix);
  }
  return columns;
}

// The analyte indexes trend.points unchecked and must be below kTrendAnalytes. Writing the test as
// !(*value > 0) drops a NaN along with zero and negatives, and the flag is trimmed first, so " na
// " counts as "NA".
void AddTrendPoint(MeterTrend& trend, std::size_t analyte, TDateTime when, std::string_view line,
                   std::optional<double> value, std::string_view unit, std::string_view flag) {
  const std::string trimmed(TrimmedAscii(flag));
  if (EqualsIgnoreCase(trimmed, "NA") || !value || !(*value > 0)) return;
  trend.points[analyte].push_back(
      {when, *value, std::string(UnitWord(TrimmedAscii(unit))), trimmed, std::string(line)});
}

MeterTrends::MeterTrends(Database& db) : db_(db) {}

std::vector<std::string> MeterTrends::Meters(std::optional<std::int64_t> patient) const {
  std::vector<std::string> meters;
  if (patient) {
    // A patient's results are few: read through them, not through the meter index.
    Statement hers(db_,
                   "SELECT DISTINCT fMeterID FROM (SELECT fMeterID FROM Result_Log WHERE fID IN "
                   "(SELECT fResultID FROM Result_Patient WHERE fPatientID = ?1) UNION ALL SELECT "
                   "fMeterID FROM Result_Log_His WHERE fID IN (SELECT fResultID FROM "
                   "Result_Patient WHERE fPatientID = ?1)) WHERE fMeterID IS NOT NULL ORDER BY 1");
    hers.Bind(1, *patient);
    while (hers.Step())
      meters.push_back(hers.Text(0));
    return meters;
  }
  // One step through the index per meter, not one per row.
  for (const char* table : {"Result_Log", "Result_Log_His"}) {
    // min() gives a row even when no ID is left, a null one, which ends the loop. With meters A
    // and B it answers A, B, then null: three index lookups, however many rows each meter has.
    Statement next(db_,
                   std::string("SELECT min(fMeterID) FROM ") + table + " WHERE fMeterID > :After");
    std::string after;
    for (;;) {
      // SQLite refuses to bind a statement that has been stepped and not reset.
      next.Reset();
      next.Bind(1, std::string_view(after));
      if (!next.Step() || next.IsNull(0)) break;
      after = next.Text(0);
      meters.push_back(after);
    }
  }
  // A meter found in both tables is in the list twice, and unique removes only neighbours, so the
  // sort comes first.
  std::sort(meters.begin(), meters.end());
  meters.erase(std::unique(meters.begin(), meters.end()), meters.end());
  return meters;
}

std::optional<std::string> MeterTrends::NewestMeter() const {
  for (const char* sql : {"SELECT fMeterID FROM Result_Log ORDER BY fID DESC LIMIT 1",
                          "SELECT fMeterID FROM Result_Log_His ORDER BY rowid DESC LIMIT 1"}) {
    Statement newest(db_, sql);
    // A last row without a meter ID is treated like an empty table: the next table is asked, not
    // the row before.
    if (newest.Step() && !newest.IsNull(0)) return newest.Text(0);
  }
  return std::nullopt;
}

MeterTrend MeterTrends::Read(const std::string& meterId,
                             std::optional<std::int64_t> patient) const {
  // The newest results first, so that the bound keeps them; turned oldest first below.
  const std::string columns = TrendColumns();
  const std::string whose =
      patient ? " AND fID IN (SELECT fResultID FROM Result_Patient WHERE fPatientID = :Patient)"
              : "";
  // One row beyond the bound is asked for, only to learn whether older results exist. The order is
  // the exact reverse of the promised one: at equal times part 1, the result table, comes first
  // here and so ends up after the history.
  Statement rows(db_, "SELECT " + columns +
                          ", 0 AS part, rowid AS stored FROM Result_Log_His "
                          "WHERE fMeterID = :Meter AND fDate IS NOT NULL" +
                          whose + " UNION ALL SELECT " + columns +
                          ", 1, rowid FROM Result_Log WHERE fMeterID = :Meter AND "
                          "fDate IS NOT NULL" +
                          whose + " ORDER BY fDate DESC, part DESC, stored DESC LIMIT " +
                          std::to_string(kMaxTrendResults + 1));
  rows.Bind(1, std::string_view(meterId));
  if (patient) rows.Bind(rows.ParameterIndex(":Patient"), *patient);
  MeterTrend trend;
  int read = 0;
  while (rows.Step()) {
    // The extra row sets bounded and is not used itself. Rows skipped below for an unreadable date
    // still count towards the bound.
    if (++read > kMaxTrendResults) {
      trend.bounded = true;
      break;
    }
    TDateTime when = 0;
    if (!rows.IsText(0)) {
      when = rows.Float(0);
    } else if (!DbTextToDateTime(rows.Text(0), when)) {
      continue;
    }
    for (std::size_t a = 0; a < kTrendAnalytes; ++a) {
      // Column 0 is the date, so analyte 0 starts at column 1 and analyte 2 at 1 + 2 * 4 = 9, with
      // its value at 10, unit at 11 and flag at 12.
      const int at = 1 + static_cast<int>(a) * 4;
      AddTrendPoint(trend, a, when, Text(rows, at),
                    rows.IsNull(at + 1) ? std::nullopt : std::optional(rows.Float(at + 1)),
                    Text(rows, at + 2), Text(rows, at + 3));
    }
  }
  for (auto& points : trend.points)
    std::reverse(points.begin(), points.end());
  return trend;
}

}  // namespace tessel
