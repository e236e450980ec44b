#include "store/StoredResults.h"

#include "store/FieldValue.h"
#include "store/Sqlite.h"

namespace tessel {

void ForEachStoredResult(Database& db, const std::function<void(const StoredResult&)>& visit) {
  for (const char* table : {"Result_Log", "Result_Log_His"}) {
    Statement rows(db, std::string("SELECT fMeterID, fDate, fTime_String, fCHOL_s, fHDL_s, "
                                   "fTRIG_s, fCHOL_HDL_s, fLDL_s FROM ") +
                           table);
    StoredResult result;
    while (rows.Step()) {
      result.meterId = rows.IsNull(0) ? std::string() : rows.Text(0);
      result.date.reset();
      if (rows.IsText(1)) {
        TDateTime date = 0;
        if (DbTextToDateTime(rows.Text(1), date)) result.date = date;
      } else if (!rows.IsNull(1)) {
        result.date = rows.Float(1);
      }
      result.timeText = rows.IsNull(2) ? std::string() : rows.Text(2);
      for (int line = 0; line < 5; ++line)
        result.lines[line] = rows.IsNull(3 + line) ? std::string() : rows.Text(3 + line);
      visit(result);
    }
  }
}

}  // namespace tessel
