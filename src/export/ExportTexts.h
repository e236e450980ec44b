#pragma once

#include <string>
#include <string_view>

#include "shell/DateTime.h"
#include "shell/UserTextMarks.h"

namespace tessel {

// Said under every export's "finished": an export is created for its maker alone (mode 0600),
// whatever the folder, since it holds patients' results.
struct ExportNotes {
  TESSEL_USER_TEXTS(TesselHB)

  static constexpr const char* kOwnerOnly = USER_TEXT(
      "Only your user account can open this file, as it holds patients' results. "
      "Saved in a shared folder, it stays closed to others until you give them access.");
  // Said in the save dialog itself, before the file is written.
  static constexpr const char* kPatientData =
      USER_TEXT("The file holds patient data: only your user account will be able to open it.");
};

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
