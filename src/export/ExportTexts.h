#pragma once

#include <string>
#include <string_view>

#include "shell/DateTime.h"

namespace tessel {

// The text between the first "(" and the first ")", or "" when either is missing or ")" comes
// first: "07-01-14 (D-M-Y)" gives "D-M-Y".
std::string GetBracketText(std::string_view text);

// The date as two-digit day, month and year joined by "-", in the order the order text names
// ("D-M-Y" or "M-D-Y", any letter case); any other order text gives year-month-day.
std::string FormatDateByOrder(std::string_view order, TDateTime date);

// The file name the save dialog offers first, "OCHOL_2014_01_07_15_30_05", and after the user
// declined to overwrite a file, "OCHOL2014-01-07 15_30_05".
std::string FirstExportName(TDateTime now);
std::string SecondExportName(TDateTime now);

// The file a chosen name is saved as: a name without an extension gets the export's (".xlsx"),
// so the desktop knows the file for what it is; a name with one is kept as it is.
std::string ExportFileName(const std::string& chosen, std::string_view extension);

}  // namespace tessel
