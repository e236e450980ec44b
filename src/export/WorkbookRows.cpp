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
    const int meterId = rows.CheckedIndex("fMeterID");
    const int dateText = rows.CheckedIndex("fDate_cal");
    const int date = rows.CheckedIndex("fDate");
    // Written after the date, from column 4 on: the time and the analytes in the grid's order.
    std::vector<int> texts = {rows.CheckedIndex("fTime_String")};
    for (const Analyte* analyte : GridOrder())
      texts.push_back(rows.CheckedIndex(ShownField(*analyte)));
    rows.Walk([&](int current) {
      row = current;
      const int sheetRow = row + kFirstResultRow;
      const std::string order = GetBracketText(AsString(rows.Value(row, dateText)));
      workbook.SetCell(sheetRow, 1, AsString(rows.Value(row, meterId)));
      workbook.SetCell(sheetRow, 2, order);
      const FieldValue day = rows.Value(row, date);
      workbook.SetCell(sheetRow, 3,
                       IsNull(day) ? std::string() : FormatDateByOrder(order, AsFloat(day)));
      int column = 4;
      for (const int field : texts)
        workbook.SetCell(sheetRow, column++, AsString(rows.Value(row, field)));
    });
  } catch (const std::exception& error) {
    return RowWriteFailure{row, error.what()};
  }
  return std::nullopt;
}

}  // namespace tessel
