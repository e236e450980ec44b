/*
 * Reads the clinic store for trends: its meters, the meter measured last, and one meter's results,
 * turned from text rows into points per analyte. Both ordered queries use kClinicNewestFirst, so
 * newest means the same in each.
 */
#include "clinic/ClinicTrends.h"

#include <algorithm>

#include "clinic/ClinicRows.h"
#include "clinic/ClinicSchema.h"
#include "clinic/Postgres.h"

namespace tessel {

std::vector<std::string> ClinicMeters(PgConnection& clinic) {
  return PgDistinct(clinic, "clinic_results", "fmeterid");
}

std::optional<std::string> ClinicNewestMeter(PgConnection& clinic) {
  const PgResult newest =
      clinic.Execute("SELECT fmeterid FROM clinic_results WHERE fmeterid IS NOT NULL ORDER BY " +
                     std::string(kClinicNewestFirst) + " LIMIT 1");
  if (newest.Rows() == 0) return std::nullopt;
  return newest.Text(0, 0);
}

MeterTrend ReadClinicTrend(PgConnection& clinic, const std::string& meterId) {
  // The newest results first, so that the bound keeps them; turned oldest first below.
  const PgResult rows = clinic.Execute(
      "SELECT " + TrendColumns() +
          " FROM clinic_results WHERE fmeterid = $1 AND fdate IS NOT NULL ORDER BY " +
          kClinicNewestFirst + " LIMIT " + std::to_string(kMaxTrendResults + 1),
      {meterId});
  MeterTrend trend;
  for (int row = 0; row < rows.Rows(); ++row) {
    // The query asks for one row beyond the bound; that row gives no point and only shows that
    // older results were left out.
    if (row == kMaxTrendResults) {
      trend.bounded = true;
      break;
    }
    const FieldValue when = LocalValueOf(rows.TextView(row, 0), FieldType::DateTime);
    if (IsNull(when)) continue;
    const auto text = [&](int column) {
      return rows.IsNull(row, column) ? std::string_view() : rows.TextView(row, column);
    };
    for (std::size_t a = 0; a < kTrendAnalytes; ++a) {
      // Column 0 is the date, then each analyte has four columns: analyte 2 starts at 1 + 2 * 4 =
      // 9 and ends at 12.
      const int at = 1 + static_cast<int>(a) * 4;
      AddTrendPoint(trend, a, std::get<double>(when), text(at),
                    rows.IsNull(row, at + 1)
                        ? std::nullopt
                        : std::optional(AsFloat(LocalValueOf(text(at + 1), FieldType::Float))),
                    text(at + 2), text(at + 3));
    }
  }
  // Each analyte's points are reversed on their own, as they were added newest first.
  for (auto& points : trend.points)
    std::reverse(points.begin(), points.end());
  return trend;
}

}  // namespace tessel
