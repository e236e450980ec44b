#pragma once

#include <functional>
#include <optional>
#include <string>

#include "shell/DateTime.h"
#include "shell/UserTextMarks.h"

namespace tessel {

class DebugLog;
class ResultSet;
class UserTexts;
class WorkbookFiller;

// What the save dialog is set to before it is shown.
struct SaveDialogSetup {
  std::string filter;   // the single entry's text
  std::string pattern;  // the files it lists, such as "*.xlsx"
  std::string title;
  std::string fileName;
};

// The window's save dialog. GUI thread only.
class SaveDialog {
 public:
  virtual ~SaveDialog() = default;
  // Shows the dialog; the chosen name exactly as the dialog returns it, or nothing when the user
  // cancels.
  virtual std::optional<std::string> Execute(const SaveDialogSetup& setup) = 0;
};

// What an export shows in the window. GUI thread only.
class ExportView {
 public:
  virtual ~ExportView() = default;
  // The wait cursor while the workbook is made.
  virtual void ShowBusy(bool busy) = 0;
  // The grid's current row is the row the walk over the rows stopped at: the last one, or the
  // one that could not be written. Told once, at the end of the walk.
  virtual void ShowCurrentRow(int row) = 0;
};

// Export Excel: every row of the result query into a workbook made from the template, saved under
// a name the user picks. GUI thread only; it asks and tells through the boxes of texts and never
// throws.
class ExcelExport {
  TESSEL_USER_TEXTS(TesselHB)

 public:
  // templatePath: the workbook whose sheet "Sheet1" receives the rows from row 2 on. now gives the
  // local time of the default file names.
  ExcelExport(ResultSet& results, const UserTexts& texts, DebugLog& log, std::string templatePath,
              SaveDialog& dialog, ExportView& view, std::function<TDateTime()> now = Now);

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
  std::optional<std::string> ChooseFile();
  // Returns the row where writing failed, if it did.
  std::optional<int> WriteRows(WorkbookFiller& workbook);

  ResultSet& results_;
  const UserTexts& texts_;
  DebugLog& log_;
  std::string templatePath_;
  SaveDialog& dialog_;
  ExportView& view_;
  std::function<TDateTime()> now_;
};

}  // namespace tessel
