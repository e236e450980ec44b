/*
 * Puts rows into a file in the format fixed at construction. A workbook's rows go into workbook_
 * first and are then saved from it, while CSV and FHIR text is written straight to the descriptor
 * ReplaceExportFile hands over. Both ways pass the test for a file in use just before the file is
 * made.
 */
#include "export/ExportWriter.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "export/CsvExport.h"
#include "export/FhirBundle.h"
#include "export/WorkbookRows.h"
#include "shell/FdWriter.h"
#include "shell/FileInUse.h"
#include "shell/FileReplace.h"
#include "store/GridRows.h"

namespace tessel {

ExportWriter::ExportWriter(ExportFormat format, const std::string& templatePath,
                           std::vector<GridColumn> columns, std::vector<std::string> programFiles)
    : format_(format), columns_(std::move(columns)), programFiles_(std::move(programFiles)) {
  // The other formats leave workbook_ empty, so its uses in Write stand behind the same test of
  // format_.
  if (format_ == ExportFormat::Workbook) workbook_.emplace(templatePath);
}

void ExportWriter::Write(GridRows& rows, const std::string& path,
                         const std::function<void(int row)>& walked,
                         const std::function<std::string(int row)>& identityOf) {
  if (format_ == ExportFormat::Workbook) {
    workbook_->ActivateSheet(kResultSheet);
    const auto failure = WriteWorkbookRows(rows, *workbook_);
    // Told before the failure is thrown, so the caller learns the row either way: 5 rows without a
    // failure give 4. Without rows it is not called.
    if (walked && rows.ShownCount() > 0) walked(failure ? failure->row : rows.ShownCount() - 1);
    if (failure) throw ExportStopped(failure->row, failure->reason);
  }
  // The file may have been taken by another program while the rows were read.
  if (FileInUse(path)) throw ExportFileInUse("The file is in use by another program: " + path);
  if (format_ == ExportFormat::Workbook) {
    workbook_->SaveAs(path, programFiles_);
    return;
  }
  ReplaceExportFile(path, programFiles_, [&](int fd) {
    FdWriter out(fd);
    // Whether a patient is among the rows is known only after the last is written, so the mode is
    // set at the end, on the descriptor still open.
    const bool withPatients = format_ == ExportFormat::Csv ? WriteCsv(rows, columns_, out)
                                                           : WriteFhirBundle(rows, out, identityOf);
    // Patient data is for the owner's eyes only, whoever could read the file it replaces.
    if (withPatients && ::fchmod(fd, 0600) != 0)
      throw std::runtime_error("Unable to write to " + path + ": " + std::strerror(errno));
  });
}

}  // namespace tessel
