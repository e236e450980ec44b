#include "export/WorkbookRows.h"

#include <exception>
#include <vector>

#include "export/ExportTexts.h"
#include "export/WorkbookFiller.h"
#include "shell/Analytes.h"
#include "store/GridRows.h"

namespace tessel {

std::optional<RowWriteFailure> WriteWorkbookRows(GridRows& rows, WorkbookFiller& workbook) {
  int row = 0;
  try {
    const int date = rows.CheckedIndex("fDate");
    // The texts the grid shows: the meter's ID, the date with its order, then, written after the
    // date from column 4 on, the time and the analytes in the grid's order.
    std::vector<int> fields = {rows.CheckedIndex("fMeterID"), rows.CheckedIndex("fDate_cal"),
                               rows.CheckedIndex("fTime_String")};
    for (const Analyte* analyte : GridOrder())
      fields.push_back(rows.CheckedIndex(ShownField(*analyte)));
    std::vector<std::string> texts(fields.size());
    rows.Walk([&](int current) {
      row = current;
      const int sheetRow = row + kFirstResultRow;
      rows.DisplayTexts(row, fields, texts);
      const std::string order = GetBracketText(texts[1]);
      workbook.SetCell(sheetRow, 1, texts[0]);
      workbook.SetCell(sheetRow, 2, order);
      const FieldValue day = rows.Value(row, date);
      workbook.SetCell(sheetRow, 3,
                       IsNull(day) ? std::string() : FormatDateByOrder(order, AsFloat(day)));
      for (std::size_t i = 2; i < texts.size(); ++i)
        workbook.SetCell(sheetRow, static_cast<int>(i) + 2, texts[i]);
    });
  } catch (const std::exception& error) {
    return RowWriteFailure{row, error.what()};
  }
  return std::nullopt;
}

}  // namespace tessel
