#pragma once

#include <functional>
#include <string>
#include <vector>

#include "export/ExportView.h"
#include "shell/DateTime.h"
#include "shell/UserTextMarks.h"
#include "store/ResultColumns.h"

namespace tessel {

class GridRows;
class UserTexts;

// Export as CSV and Export as FHIR: every row of the page shown (the result query or the history)
// into a CSV file of the grid's columns or into a FHIR R4 bundle, saved under a name the user
// picks. GUI thread only; it asks and tells through the boxes of texts and never throws.
class FileExport {
  TESSEL_USER_TEXTS(TesselHB)

 public:
  enum class Format { Csv, Fhir };

  // columns: the grid's, whose visible ones the CSV file holds. programFiles: the files an export
  // never replaces (AppPaths::OwnFiles). now gives the local time of the default file names.
  FileExport(std::vector<GridColumn> columns, std::vector<std::string> programFiles,
             const UserTexts& texts, SaveDialog& dialog, ExportView& view,
             std::function<TDateTime()> now = Now);

  // Refused, in Export Excel's words, while a download runs and without rows. Otherwise asks for
  // the file as Export Excel does (".csv" or ".json" added to a name without an extension) and
  // writes it whole: the file is replaced in one step, or left as it was when anything fails,
  // and the failure is said ("Unable to write to <path>: <reason>"). Says "Export to CSV
  // finished!" or "Export to FHIR finished!" only when the file was saved.
  void Run(Format format, GridRows& rows, bool receiving);

 private:
  std::vector<GridColumn> columns_;
  std::vector<std::string> programFiles_;
  const UserTexts& texts_;
  SaveDialog& dialog_;
  ExportView& view_;
  std::function<TDateTime()> now_;
};

// The rows as a CSV file of the columns' visible ones, or as a FHIR bundle, written to path whole
// or not at all, never over one of programFiles (see ReplaceExportFile). Throws
// std::runtime_error "Unable to write to <path>: <reason>", and what reading the rows throws.
void SaveRows(FileExport::Format format, GridRows& rows, const std::vector<GridColumn>& columns,
              const std::string& path, const std::vector<std::string>& programFiles);

}  // namespace tessel
