/*
 * Writes the result table or the history to a file in one of three formats. Parse checks the
 * options before any database is opened, Export picks the row source and has it read, and Write
 * passes those rows to an ExportWriter. Both sources are used through GridRows, so the writing is
 * the same for either. Failures with a known cause are reworded on the way out: a bad template is
 * said here and gives 1, while a stopped export is thrown on to the caller.
 */
#include <QCoreApplication>
#include <iostream>
#include <variant>

#include "export/ExportWriter.h"
#include "export/WorkbookRows.h"
#include "platform/QtText.h"
#include "store/ResultColumns.h"
#include "tesselctl/Commands.h"
#include "tesselctl/Workspace.h"

namespace tessel::ctl {

namespace {

// The format and history members have no default, so whoever makes an Options must set them, as
// Parse does.
struct Options {
  ExportFormat format;
  std::string output;
  bool history;
};

std::variant<Options, int> Parse(const QStringList& arguments) {
  QCommandLineParser parser;
  const QCommandLineOption format({QStringLiteral("f"), QStringLiteral("format")},
                                  QStringLiteral("xlsx, csv or fhir (required)."),
                                  QStringLiteral("FORMAT"));
  const QCommandLineOption output(
      {QStringLiteral("o"), QStringLiteral("output")},
      QStringLiteral("The file to write (required); an existing one is replaced."),
      QStringLiteral("FILE"));
  const QCommandLineOption history(
      QStringLiteral("history"),
      QStringLiteral("Export the history (every result put aside by Start and Clear Data, newest "
                     "first) instead of the result table."));
  parser.addOption(format);
  parser.addOption(output);
  parser.addOption(history);
  if (const auto exitCode = ParseCommand(
          parser, arguments, QStringLiteral("export"),
          QStringLiteral(
              "Write the rows of the result table, which the program's grid shows, or of the "
              "history to a file: a workbook made from the program's template (xlsx, as Export "
              "Excel makes it), the grid's visible columns as CSV (RFC 4180, UTF-8), or one FHIR "
              "R4 Bundle (fhir, JSON). The file is replaced whole, or left as it was when the "
              "export fails. Works while the program runs: the database is only read.\n\n"
              "Exit status: 0 when the file was written; 1 on a failure (said in one line); 2 "
              "for a wrong command line."))) {
    return *exitCode;
  }
  if (!parser.isSet(format)) return UsageError(QStringLiteral("export needs --format FORMAT"));
  // An empty value, as in "--output=", is refused like a missing option.
  if (!parser.isSet(output) || parser.value(output).isEmpty())
    return UsageError(QStringLiteral("export needs --output FILE"));
  const QString name = parser.value(format);
  // Workbook is the starting value, so "xlsx" needs no branch that sets it; the last test only
  // catches unknown names. The comparison is exact: "CSV" is refused.
  Options options{ExportFormat::Workbook, ToFileName(parser.value(output)), parser.isSet(history)};
  if (name == QLatin1String("csv")) {
    options.format = ExportFormat::Csv;
  } else if (name == QLatin1String("fhir")) {
    options.format = ExportFormat::Fhir;
  } else if (name != QLatin1String("xlsx")) {
    return UsageError(QStringLiteral("the format is xlsx, csv or fhir, not '%1'").arg(name));
  }
  return options;
}

// The rows as a file of the format, written whole or not at all, as the window writes it. Throws
// the reason.
void Write(const Options& options, GridRows& rows, Workspace& workspace) {
  // The template's path and the columns are handed over for every format, not just for the
  // workbook.
  ExportWriter writer(options.format, workspace.paths.TemplateFile(),
                      ResultColumns::Make(workspace.texts), workspace.paths.OwnFiles());
  try {
    writer.Write(rows, options.output);
  } catch (const ExportStopped& stopped) {
    // The stopped row is shifted by kFirstResultRow, so row 0 is reported as that number. The new
    // exception is a plain runtime_error, which Export's handler for NotAWorkbook does not catch.
    throw std::runtime_error("The export stopped at the result in row " +
                             std::to_string(stopped.row + kFirstResultRow) + ": " + stopped.what() +
                             ". Nothing was saved.");
  }
}

int Export(const Options& options) {
  Workspace workspace(ToFileName(QCoreApplication::applicationFilePath()));
  // Reading access is enough for both sources and lets the export work beside the running program.
  if (!workspace.Open(TDM::Access::Reading)) return kFailure;
  // Read a page at a time: memory does not grow with the table.
  GridRows* rows = &workspace.dm.qryCheckDataEntryPages;
  // Each branch must read its source before Write uses it, and only the chosen one is read. The
  // pointer refers to a member of workspace, so it is valid only while workspace lives.
  if (options.history) {
    workspace.dm.ReadHistory();
    rows = &workspace.dm.qryCheckDataEntryHis;
  } else {
    workspace.dm.ReadResultPages();
  }
  try {
    Write(options, *rows, workspace);
  } catch (const NotAWorkbook& error) {
    Say("The export template is missing or damaged: " + std::string(error.what()));
    return kFailure;
  }
  // The count is asked for after the write and goes to the standard error stream, as the command's
  // other messages do.
  std::cerr << "Exported " << rows->ShownCount() << " rows to " << options.output << "."
            << std::endl;
  return 0;
}

}  // namespace

int RunExport(const QStringList& arguments) {
  const auto parsed = Parse(arguments);
  // Help that was printed gives 0 and a wrong command line gives 2, both without making a
  // Workspace.
  if (const int* exitCode = std::get_if<int>(&parsed)) return *exitCode;
  return Export(std::get<Options>(parsed));
}

}  // namespace tessel::ctl
