/*
 * Runs one export from the user's command to the closing message: the guards first, then the
 * writer, the file name and the writing itself. The order matters, since the writer is built
 * before the save dialog opens, so a bad template is told before the user picks a name. TextsOf
 * gives the words of the chosen format, and one record serves both the dialog and the success
 * message. What the user is told goes through view_, and a bad template or a stopped export is
 * logged as well.
 */
#include "export/Exporter.h"

#include <optional>

#include "export/ExportFileChooser.h"
#include "export/ExportTexts.h"
#include "export/WorkbookRows.h"
#include "shell/DebugLog.h"
#include "shell/Translation.h"
#include "store/GridRows.h"

namespace tessel {

const Exporter::FormatTexts& Exporter::TextsOf(ExportFormat format) {
  static constexpr FormatTexts kWorkbook{USER_TEXT("Excel File"), "*.xlsx",
                                         USER_TEXT("Export to Excel File"), ".xlsx",
                                         USER_TEXT("Export to Excel finished!")};
  static constexpr FormatTexts kCsv{USER_TEXT("CSV File"), "*.csv", USER_TEXT("Export to CSV File"),
                                    ".csv", USER_TEXT("Export to CSV finished!")};
  static constexpr FormatTexts kFhir{USER_TEXT("FHIR File"), "*.json",
                                     USER_TEXT("Export to FHIR File"), ".json",
                                     USER_TEXT("Export to FHIR finished!")};
  switch (format) {
    case ExportFormat::Workbook:
      return kWorkbook;
    case ExportFormat::Csv:
      return kCsv;
    // FHIR leaves the switch for the return below it, so the function has a record to return on
    // every path.
    case ExportFormat::Fhir:
      break;
  }
  return kFhir;
}

// The texts, log, dialog and view are held by reference and must outlive the exporter; the path,
// the lists and the clock are its own.
Exporter::Exporter(const UserTexts& texts, DebugLog& log, std::string templatePath,
                   std::vector<GridColumn> columns, std::vector<std::string> programFiles,
                   SaveDialog& dialog, ExportView& view, std::function<TDateTime()> now)
    : texts_(texts),
      log_(log),
      templatePath_(std::move(templatePath)),
      columns_(std::move(columns)),
      programFiles_(std::move(programFiles)),
      dialog_(dialog),
      view_(view),
      now_(std::move(now)) {}

void Exporter::Run(ExportFormat format, GridRows& rows, bool receiving,
                   const std::function<std::string(int row)>& identityOf) {
  if (receiving) {
    view_.Tell(Notice::Message(
        texts_.LangText("Please stop receiving first before you export the data!")));
    return;
  }
  if (rows.ShownCount() == 0) {
    view_.Tell(Notice::Message(texts_.LangText("No Records!")));
    return;
  }
  // Optional because building the writer can throw, and it must outlive the try block to be used
  // after the dialog.
  std::optional<ExportWriter> writer;
  try {
    writer.emplace(format, templatePath_, columns_, programFiles_);
  } catch (const NotAWorkbook& error) {
    log_.Write(error.what());
    view_.Tell(Notice::Error(texts_.LangText("The export template is missing or damaged.") +
                             "\r\n" + error.what()));
    return;
  }
  const FormatTexts& words = TextsOf(format);
  const auto path =
      ExportFileChooser(dialog_, view_, texts_, now_)
          .Choose({texts_.LangText(words.filter), words.pattern, texts_.LangText(words.title),
                   FirstExportName(now_()), texts_.LangText(ExportNotes::kPatientData)},
                  words.extension);
  // Without a path there is nothing to write, and the command ends with no further message from
  // here.
  if (!path) return;
  // Set only after Write has returned, so an exception on the way keeps the success message from
  // being shown.
  bool saved = false;
  Reported(view_, [&] {
    try {
      // Destroyed before a handler below runs, so the busy state has ended when a failure is told.
      ExportView::Busy busy(view_);
      // The grid follows a workbook's walk once, to the row it stopped at: following every row
      // would scroll and repaint the grid for each.
      writer->Write(
          rows, *path, [this](int row) { view_.ShowCurrentRow(row); }, identityOf);
      saved = true;
    } catch (const ExportStopped& stopped) {
      log_.Write("Write to Excel Error " + std::string(stopped.what()));
      // The offset turns the grid's row index into the sheet's row number: index 0 is told as
      // kFirstResultRow.
      view_.Tell(Notice::Error(texts_.LangText("The export stopped at the result in row") + " " +
                               std::to_string(stopped.row + kFirstResultRow) + ". " +
                               texts_.LangText("Nothing was saved.")));
    } catch (const ExportFileInUse&) {
      view_.Tell(Notice::Message(texts_.LangText("The selected file is in use!")));
    }
  });
  // The file's path first, so that the user finds what was written.
  if (saved) {
    view_.Tell(Notice::Message(texts_.LangText(words.finished),
                               *path + "\n\n" + texts_.LangText(ExportNotes::kOwnerOnly)));
  }
}

}  // namespace tessel
