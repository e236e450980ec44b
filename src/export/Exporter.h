#pragma once

#include <functional>
#include <string>
#include <vector>

#include "export/ExportView.h"
#include "export/ExportWriter.h"
#include "shell/DateTime.h"
#include "shell/UserTextMarks.h"

namespace tessel {

class DebugLog;
class GridRows;
class UserTexts;

// The window's export commands: Export Excel, Export as CSV and Export as FHIR, one path with one
// set of guards. GUI thread only; it asks and tells through its view and never throws.
class Exporter {
  TESSEL_USER_TEXTS(TesselHB)

 public:
  // templatePath: the workbook whose sheet "Sheet1" receives the rows from row 2 on. columns: the
  // grid's. programFiles: the files an export never replaces (AppPaths::OwnFiles). now gives the
  // local time of the default file names.
  Exporter(const UserTexts& texts, DebugLog& log, std::string templatePath,
           std::vector<GridColumn> columns, std::vector<std::string> programFiles,
           SaveDialog& dialog, ExportView& view, std::function<TDateTime()> now = Now);

  // Refused while a download runs ("Please stop receiving first before you export the data!")
  // and without rows ("No Records!"). A workbook's template that is missing or damaged is said
  // before anything is asked. Then asks for the file name (the format's extension is added to a
  // name without one, and an existing file of the name so made is overwritten only after a
  // "Yes") and writes every row, whole or not at all; the walk over a workbook's rows leaves the
  // grid at the row it stopped at. Says "Export to Excel finished!" (CSV, FHIR) only when the
  // file was saved; every failure is said, and then nothing is saved. identityOf names a FHIR
  // bundle's results (ExportWriter::Write).
  void Run(ExportFormat format, GridRows& rows, bool receiving,
           const std::function<std::string(int row)>& identityOf = {});

 private:
  // What the window says of each format.
  struct FormatTexts {
    const char* filter;
    const char* pattern;
    const char* title;
    const char* extension;
    const char* finished;
  };
  static const FormatTexts& TextsOf(ExportFormat format);

  const UserTexts& texts_;
  DebugLog& log_;
  std::string templatePath_;
  std::vector<GridColumn> columns_;
  std::vector<std::string> programFiles_;
  SaveDialog& dialog_;
  ExportView& view_;
  std::function<TDateTime()> now_;
};

}  // namespace tessel
