#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "store/ResultColumns.h"

namespace tessel {

class FdWriter;
class GridRows;

// One field of a CSV file (RFC 4180) holding text: as UTF-8 (see Utf8Text), in double quotes
// when it holds a quote, a comma or a line break, its quotes doubled. A text that begins with
// "=", "+", "-", "@", a tab or a carriage return gets an apostrophe in front, so that no
// spreadsheet takes it for a formula. Appended to line.
void AppendCsvField(std::string& line, std::string_view text);

// The rows as CSV: a header of the visible columns' titles, then one record per row with the
// texts the grid shows, each line ending in CR LF. Returns whether any row had a patient. Throws
// what reading the rows or writing throws.
bool WriteCsv(GridRows& rows, const std::vector<GridColumn>& columns, FdWriter& out);

}  // namespace tessel
