/*
 * Takes an export from the user's request to a file on disk. Run turns the request down or asks
 * for a path, then hands rows and path to SaveRows, which picks the CSV or FHIR writer and lets it
 * write into the descriptor that ReplaceExportFile supplies. Failures travel as exceptions from
 * the writers up through SaveRows to the Reported call in Run.
 */
#include "export/FileExport.h"

#include "export/CsvExport.h"
#include "export/ExportFileChooser.h"
#include "export/ExportTexts.h"
#include "export/FhirBundle.h"
#include "shell/FdWriter.h"
#include "shell/FileReplace.h"
#include "shell/Translation.h"
#include "store/GridRows.h"

namespace tessel {

FileExport::FileExport(std::vector<GridColumn> columns, std::vector<std::string> programFiles,
                       const UserTexts& texts, SaveDialog& dialog, ExportView& view,
                       std::function<TDateTime()> now)
    : columns_(std::move(columns)),
      programFiles_(std::move(programFiles)),
      texts_(texts),
      dialog_(dialog),
      view_(view),
      now_(std::move(now)) {}

void FileExport::Run(Format format, GridRows& rows, bool receiving) {
  struct FormatTexts {
    const char* filter;
    const char* pattern;
    const char* title;
    const char* extension;
    const char* finished;
  };
  static constexpr FormatTexts kCsv{USER_TEXT("CSV File"), "*.csv", USER_TEXT("Export to CSV File"),
                                    ".csv", USER_TEXT("Export to CSV finished!")};
  static constexpr FormatTexts kFhir{USER_TEXT("FHIR File"), "*.json",
                                     USER_TEXT("Export to FHIR File"), ".json",
                                     USER_TEXT("Export to FHIR finished!")};
  // Tested before the row count, so a download that has brought no rows yet gets this message and
  // not "No Records!".
  if (receiving) {
    texts_.InfoBox("Please stop receiving first before you export the data!");
    return;
  }
  if (rows.ShownCount() == 0) {
    texts_.InfoBox("No Records!");
    return;
  }
  const FormatTexts& words = format == Format::Csv ? kCsv : kFhir;
  const auto path = ExportFileChooser(dialog_, texts_, now_)
                        .Choose({texts_.LangText(words.filter), words.pattern,
                                 texts_.LangText(words.title), FirstExportName(now_())},
                                words.extension);
  // Without a chosen path the && stops here: nothing is written and saved stays false, so no
  // closing message appears.
  const bool saved = path && texts_.Reported([&] {
    // Lives only inside the lambda, so it ends before the finished box opens, and also when
    // SaveRows throws.
    ExportView::Busy busy(view_);
    SaveRows(format, rows, columns_, *path, programFiles_);
  });
  if (saved) texts_.InfoBox(words.finished, ExportNotes::kOwnerOnly);
}

void SaveRows(FileExport::Format format, GridRows& rows, const std::vector<GridColumn>& columns,
              const std::string& path, const std::vector<std::string>& programFiles) {
  ReplaceExportFile(path, programFiles, [&](int fd) {
    FdWriter out(fd);
    if (format == FileExport::Format::Csv) {
      WriteCsv(rows, columns, out);
    } else {
      // The columns play no part here: hiding one in the grid changes the CSV file but not the
      // bundle.
      WriteFhirBundle(rows, out);
    }
  });
}

}  // namespace tessel
