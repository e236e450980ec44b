/*
 * Exports the results by filling a workbook made from a template and saving it under a name the
 * user picks. The template is loaded first, so a damaged one is reported before the user is asked
 * for a name. Rows go into the workbook object, and SaveAs is reached only when all of them were
 * written and the target is not in use.
 */
#include "export/ExcelExport.h"

#include <exception>

#include "export/ExportFileChooser.h"
#include "export/ExportTexts.h"
#include "export/WorkbookFiller.h"
#include "export/WorkbookRows.h"
#include "shell/DebugLog.h"
#include "shell/FileInUse.h"
#include "shell/Translation.h"
#include "store/ResultSet.h"

namespace tessel {

ExcelExport::ExcelExport(ResultSet& results, const UserTexts& texts, DebugLog& log,
                         std::string templatePath, std::vector<std::string> programFiles,
                         SaveDialog& dialog, ExportView& view, std::function<TDateTime()> now)
    : results_(results),
      texts_(texts),
      log_(log),
      templatePath_(std::move(templatePath)),
      programFiles_(std::move(programFiles)),
      dialog_(dialog),
      view_(view),
      now_(std::move(now)) {}

// Receiving is tested first, so an empty table during a transfer gives the request to stop, not
// "No Records!".
void ExcelExport::Run(bool receiving) {
  if (receiving) {
    texts_.InfoBox("Please stop receiving first before you export the data!");
  } else if (results_.RecordCount() > 0) {
    ExportToExcel();
  } else {
    texts_.InfoBox("No Records!");
  }
}

void ExcelExport::ExportToExcel() {
  // Optional because it is constructed inside the try block but used after it.
  std::optional<WorkbookFiller> workbook;
  try {
    workbook.emplace(templatePath_);
  } catch (const NotAWorkbook& error) {
    log_.Write(error.what());
    texts_.ErrorBox(texts_.LangText("The export template is missing or damaged.") + "\r\n" +
                    error.what());
    return;
  }
  const std::optional<std::string> name =
      ExportFileChooser(dialog_, texts_, now_)
          .Choose({texts_.LangText("Excel File"), "*.xlsx", texts_.LangText("Export to Excel File"),
                   FirstExportName(now_())},
                  ".xlsx");
  if (!name) return;
  texts_.Reported([&] {
    {
      // The inner block ends Busy before the closing message is shown.
      ExportView::Busy busy(view_);
      workbook->ActivateSheet(kResultSheet);
      // This tests whether a row was returned, not its value, so a failure at row 0 counts too.
      // The index starts at zero; adding kFirstResultRow gives the row the user sees in the sheet.
      if (const auto failed = WriteRows(*workbook)) {
        texts_.ErrorBox(texts_.LangText("The export stopped at the result in row") + " " +
                        std::to_string(*failed + kFirstResultRow) + ". " +
                        texts_.LangText("Nothing was saved."));
        return;
      }
      // The file may have been taken by another program while the rows were written.
      if (FileInUse(*name)) {
        texts_.InfoBox("The selected file is in use!");
        return;
      }
      workbook->SaveAs(*name, programFiles_);
    }
    texts_.InfoBox("Export to Excel finished!", ExportNotes::kOwnerOnly);
  });
}

std::optional<int> ExcelExport::WriteRows(WorkbookFiller& workbook) {
  const auto failure = WriteWorkbookRows(results_, workbook);
  if (failure) log_.Write("Write to Excel Error " + failure->reason);
  // The grid follows the walk once, to the row it stopped at: following every row would scroll
  // and repaint the grid for each.
  const int count = results_.RecordCount();
  // With 20 results the grid goes to row 19 after a full walk, or to row 4 if writing failed
  // there; an empty set has no row to show.
  if (count > 0) view_.ShowCurrentRow(failure ? failure->row : count - 1);
  if (failure) return failure->row;
  return std::nullopt;
}

}  // namespace tessel
