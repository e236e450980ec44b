#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "export/ExportView.h"
#include "shell/DateTime.h"
#include "shell/UserTextMarks.h"

namespace tessel {

class DebugLog;
class ResultSet;
class UserTexts;
class WorkbookFiller;

// Export Excel: every row of the result query into a workbook made from the template, saved under
// a name the user picks. GUI thread only; it asks and tells through the boxes of texts and never
// throws.
class ExcelExport {
  TESSEL_USER_TEXTS(TesselHB)

 public:
  // templatePath: the workbook whose sheet "Sheet1" receives the rows from row 2 on. programFiles:
  // the files an export never replaces (AppPaths::OwnFiles). now gives the local time of the
  // default file names.
  ExcelExport(ResultSet& results, const UserTexts& texts, DebugLog& log, std::string templatePath,
              std::vector<std::string> programFiles, SaveDialog& dialog, ExportView& view,
              std::function<TDateTime()> now = Now);

  // The command: refused while a download runs ("Please stop receiving first before you export
  // the data!") and without rows ("No Records!"), else ExportToExcel.
  void Run(bool receiving);

  // Reads the template (one that is missing or damaged is said before anything is asked), asks
  // for the file name (".xlsx" is added to a name without an extension, and an existing file of
  // the name so made is overwritten only after a "Yes"), writes the rows and saves the workbook
  // in one piece. Says "Export to Excel finished!" only when the workbook was saved whole; every
  // failure is said, and then nothing is saved.
  void ExportToExcel();

 private:
  // Returns the row where writing failed, if it did.
  std::optional<int> WriteRows(WorkbookFiller& workbook);

  ResultSet& results_;
  const UserTexts& texts_;
  DebugLog& log_;
  std::string templatePath_;
  std::vector<std::string> programFiles_;
  SaveDialog& dialog_;
  ExportView& view_;
  std::function<TDateTime()> now_;
};

}  // namespace tessel
