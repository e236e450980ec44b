#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/Analytes.h"
#include "shell/DateTime.h"

namespace tessel {

class Database;

// One result of one analyte, as the meter gave it.
struct TrendPoint {
  TDateTime when;        // the measurement's date and time
  double value;          // in unit
  std::string unit;      // the unit itself: "mg/dL", "mmol/L", or what else the meter sent
  std::string flag;      // what stood before the number, trimmed: "", ">", "<", "HI" ...
  std::string received;  // the line as the meter sent it
};

// A meter's results over time, per analyte of TrendAnalytes(), oldest first.
struct MeterTrend {
  std::array<std::vector<TrendPoint>, kTrendAnalytes> points;
  bool bounded = false;  // older results were left out, beyond kMaxTrendResults
};

// The most results a trend reads: the newest are kept.
inline constexpr int kMaxTrendResults = 50000;

// The columns a trend is read from: the measurement date, then for each analyte of
// TrendAnalytes() its line as received, value, unit and flag.
std::string TrendColumns();

// Adds what a stored result says of an analyte, its values as stored: no point for a flag "NA"
// or a value missing or not above 0.
void AddTrendPoint(MeterTrend& trend, std::size_t analyte, TDateTime when, std::string_view line,
                   std::optional<double> value, std::string_view unit, std::string_view flag);

// Reads what trends are drawn from, over the result table and the history together. The
// history's meter index makes each read independent of the other meters' results there. GUI
// thread only; every call throws DatabaseError naming the statement.
class MeterTrends {
 public:
  // The meter index is the file's (UpgradeLocalFile).
  explicit MeterTrends(Database& db);

  // Every meter ID of both tables, once each, in order; those of the patient's results only when
  // one is given.
  std::vector<std::string> Meters(std::optional<std::int64_t> patient = std::nullopt) const;
  // The meter of the newest stored row: the result table's last, else the history's last.
  std::optional<std::string> NewestMeter() const;
  // The meter's results in time order (equal times: the history's first, then in the order
  // stored), those of the patient (Patient_info.fID) only when one is given. A result without a
  // date, an analyte marked "NA" or without a value above 0 gives no point.
  MeterTrend Read(const std::string& meterId,
                  std::optional<std::int64_t> patient = std::nullopt) const;

 private:
  Database& db_;
};

}  // namespace tessel
