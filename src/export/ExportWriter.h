#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "export/WorkbookFiller.h"
#include "store/ResultColumns.h"

namespace tessel {

class GridRows;

// What an export writes: a workbook made from the template, the grid's visible columns as CSV, or
// one FHIR R4 bundle.
enum class ExportFormat { Workbook, Csv, Fhir };

// The workbook stopped at a row that could not be read or written; nothing was saved.
struct ExportStopped : std::runtime_error {
  ExportStopped(int row, const std::string& reason) : std::runtime_error(reason), row(row) {}
  int row;  // from 0
};

// The file chosen was taken by another program while the rows were written; nothing was saved.
struct ExportFileInUse : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Writes rows in one format, the same for the window and tesselctl. Not thread-safe: one export
// at a time, on the thread that owns the rows.
class ExportWriter {
 public:
  // For a workbook, reads the template first, so that one missing or damaged is said before a
  // file is asked for: throws NotAWorkbook. columns: the grid's, whose visible ones the CSV file
  // holds. programFiles: the files an export never replaces (AppPaths::OwnFiles).
  ExportWriter(ExportFormat format, const std::string& templatePath,
               std::vector<GridColumn> columns, std::vector<std::string> programFiles);

  // Writes every row to path, whole or not at all: the file is replaced in one step, never one of
  // programFiles; one that holds a patient's data is readable by its owner only (0600). A
  // workbook's walk over the rows, which ends before the file is saved, tells walked the row it
  // stopped at. A FHIR bundle names each row's resources by identityOf (WriteFhirBundle). Throws
  // ExportStopped (a workbook's row), ExportFileInUse, std::runtime_error
  // "Unable to write to <path>: <reason>", and what reading the rows throws (DatabaseError).
  void Write(GridRows& rows, const std::string& path,
             const std::function<void(int row)>& walked = {},
             const std::function<std::string(int row)>& identityOf = {});

 private:
  ExportFormat format_;
  std::optional<WorkbookFiller> workbook_;
  std::vector<GridColumn> columns_;
  std::vector<std::string> programFiles_;
};

}  // namespace tessel
