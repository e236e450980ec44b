#pragma once

#include <optional>
#include <string>

namespace tessel {

class GridRows;
class WorkbookFiller;

// The template's sheet that receives the rows, and its first row below the titles.
inline constexpr char kResultSheet[] = "Sheet1";
inline constexpr int kFirstResultRow = 2;

// Where writing the rows stopped: the row (from 0) and the reason.
struct RowWriteFailure {
  int row;
  std::string reason;
};

// Writes every row into the workbook's active sheet, one sheet row each from kFirstResultRow on:
// the meter ID, the meter's date order, the date in that order, the time, the five result texts
// and the CHD text, as text cells. Stops at the first row that cannot be read or written.
std::optional<RowWriteFailure> WriteWorkbookRows(GridRows& rows, WorkbookFiller& workbook);

}  // namespace tessel
