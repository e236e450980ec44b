/*
 * Builds one column list from the analytes that have a display text and reads both tables with it.
 * A line thus has the same position in either. One StoredResult is refilled for each row and lent
 * to visit, which must copy what it keeps.
 */
#include "store/StoredResults.h"

#include "shell/Analytes.h"
#include "store/FieldValue.h"
#include "store/Sqlite.h"

namespace tessel {

void ForEachStoredResult(Database& db, const std::function<void(const StoredResult&)>& visit) {
  std::string lineColumns;
  int lineCount = 0;
  for (const Analyte& analyte : kAnalytes) {
    if (!HasDisplay(analyte)) continue;
    lineColumns += ", " + Column(analyte, "_s");
    ++lineCount;
  }
  for (const char* table : {"Result_Log", "Result_Log_His"}) {
    Statement rows(db, "SELECT fMeterID, fDate, fTime_String" + lineColumns + " FROM " + table);
    StoredResult result;
    result.lines.resize(static_cast<std::size_t>(lineCount));
    while (rows.Step()) {
      result.meterId = rows.IsNull(0) ? std::string() : rows.Text(0);
      // Cleared first, so that a NULL or unreadable date does not keep the previous row's.
      result.date.reset();
      if (rows.IsText(1)) {
        TDateTime date = 0;
        if (DbTextToDateTime(rows.Text(1), date)) result.date = date;
      } else if (!rows.IsNull(1)) {
        result.date = rows.Float(1);
      }
      result.timeText = rows.IsNull(2) ? std::string() : rows.Text(2);
      for (int line = 0; line < lineCount; ++line) {
        result.lines[static_cast<std::size_t>(line)] =
            rows.IsNull(3 + line) ? std::string() : rows.Text(3 + line);
      }
      visit(result);
    }
  }
}

}  // namespace tessel
