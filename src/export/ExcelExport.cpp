#include "export/ExcelExport.h"

#include <exception>

#include "export/ExportFileChooser.h"
#include "export/ExportTexts.h"
#include "export/WorkbookFiller.h"
#include "shell/DebugLog.h"
#include "shell/FileInUse.h"
#include "shell/Translation.h"
#include "store/ResultSet.h"

namespace tessel {

namespace {

constexpr char kSheet[] = "Sheet1";
constexpr int kFirstRow = 2;  // row 1 holds the template's titles

// The stored fields written after the date, from column 4 on.
constexpr const char* kTextColumns[] = {"fTime_String", "fChol_cal",   "fHdl_cal", "fTrig_Cal",
                                        "fLdl_Cal",     "fCholDivHdl", "fCHD_s"};

}  // namespace

ExcelExport::ExcelExport(ResultSet& results, const UserTexts& texts, DebugLog& log,
                         std::string templatePath, SaveDialog& dialog, ExportView& view,
                         std::function<TDateTime()> now)
    : results_(results),
      texts_(texts),
      log_(log),
      templatePath_(std::move(templatePath)),
      dialog_(dialog),
      view_(view),
      now_(std::move(now)) {}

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
      ExportView::Busy busy(view_);
      workbook->ActivateSheet(kSheet);
      if (const auto failed = WriteRows(*workbook)) {
        texts_.ErrorBox(texts_.LangText("The export stopped at the result in row") + " " +
                        std::to_string(*failed + kFirstRow) + ". " +
                        texts_.LangText("Nothing was saved."));
        return;
      }
      // The file may have been taken by another program while the rows were written.
      if (FileInUse(*name)) {
        texts_.InfoBox("The selected file is in use!");
        return;
      }
      workbook->SaveAs(*name);
    }
    texts_.InfoBox("Export to Excel finished!");
  });
}

std::optional<int> ExcelExport::WriteRows(WorkbookFiller& workbook) {
  const int count = results_.RecordCount();
  int row = 0;
  std::optional<int> failed;
  try {
    for (; row < count; ++row) {
      const int sheetRow = row + kFirstRow;
      const std::string order = GetBracketText(AsString(results_.Value(row, "fDate_cal")));
      workbook.SetCell(sheetRow, 1, AsString(results_.Value(row, "fMeterID")));
      workbook.SetCell(sheetRow, 2, order);
      const FieldValue date = results_.Value(row, "fDate");
      workbook.SetCell(sheetRow, 3,
                       IsNull(date) ? std::string() : FormatDateByOrder(order, AsFloat(date)));
      int column = 4;
      for (const char* field : kTextColumns)
        workbook.SetCell(sheetRow, column++, AsString(results_.Value(row, field)));
    }
  } catch (const std::exception& error) {
    log_.Write(std::string("Write to Excel Error ") + error.what());
    failed = row;
  }
  // The grid follows the walk once, to the row it stopped at: following every row would scroll
  // and repaint the grid for each.
  if (count > 0) view_.ShowCurrentRow(failed.value_or(count - 1));
  return failed;
}

}  // namespace tessel
