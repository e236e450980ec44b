/*
 * Writes result rows to a workbook, a CSV file or a FHIR Bundle. Parse settles the format, the
 * file, the source and an optional patient. Export then reads the local result table or history,
 * while ExportClinic reads the clinic store over its own connection. Both hand their rows and
 * matching columns to WriteSaid, which writes the file through Write and reports the outcome. Any
 * patient filter is set before the rows are opened or read.
 */
#include <QCoreApplication>
#include <iostream>
#include <optional>
#include <variant>

#include "clinic/ClinicRows.h"
#include "clinic/Postgres.h"
#include "export/ExportWriter.h"
#include "export/LocalResultIdentities.h"
#include "export/WorkbookRows.h"
#include "platform/QtText.h"
#include "store/ResultColumns.h"
#include "tesselctl/Commands.h"
#include "tesselctl/Workspace.h"

namespace tessel::ctl {

namespace {

// Which rows: the result table, the history, or every workstation's in the clinic store.
enum class Source { Results, History, Clinic };

// A checked request: Parse builds it only from a known format, a non-empty file name and a single
// source.
struct Options {
  ExportFormat format;
  std::string output;
  Source source;
  // Without a value, the rows of all patients are exported.
  std::optional<std::string> patient;  // the identifier of the patient whose rows only
};

// Gives the options, or the exit code when help was printed or the command line is wrong.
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
  const QCommandLineOption clinic(
      QStringLiteral("clinic"),
      QStringLiteral("Export every workstation's rows from the clinic store named by [CLINIC] "
                     "Service in APP.INI (newest measured first), each with the workstation that "
                     "sent it: a column of its own in CSV, the resources' source in FHIR."));
  parser.addOption(format);
  parser.addOption(output);
  parser.addOption(history);
  parser.addOption(clinic);
  const QCommandLineOption patient(
      QStringLiteral("patient"),
      QStringLiteral("Export the rows of the patient with the identifier ID only; with --clinic, "
                     "every workstation's rows of the clinic's patient."),
      QStringLiteral("ID"));
  parser.addOption(patient);
  // The options have to be in the parser by now, since ParseCommand parses with them and prints
  // them in the help.
  if (const auto exitCode = ParseCommand(
          parser, arguments, QStringLiteral("export"),
          QStringLiteral(
              "Write the rows of the result table, which the program's grid shows, or of the "
              "history to a file: a workbook made from the program's template (xlsx, as Export "
              "Excel makes it), the grid's visible columns and each row's patient as CSV (RFC "
              "4180, UTF-8), or one FHIR R4 Bundle (fhir, JSON) with a Patient as the subject of "
              "each row that has one. A file with patient data is made readable by its owner "
              "only. The file is replaced whole, or left as it was when the export fails. Works "
              "while the program runs: the database is only read.\n\n"
              "Exit status: 0 when the file was written; 1 on a failure (said in one line), such "
              "as a patient that does not exist; 2 "
              "for a wrong command line; with --clinic, 6 when the clinic store cannot be "
              "reached and 7 when it refuses."))) {
    return *exitCode;
  }
  // The required options are checked only after ParseCommand, so "export --help" works without
  // them.
  if (!parser.isSet(format)) return UsageError(QStringLiteral("export needs --format FORMAT"));
  if (!parser.isSet(output) || parser.value(output).isEmpty())
    return UsageError(QStringLiteral("export needs --output FILE"));
  // Each of the two names a different source, and the choice below would otherwise quietly prefer
  // the clinic.
  if (parser.isSet(history) && parser.isSet(clinic))
    return UsageError(QStringLiteral("export takes --history or --clinic, not both"));
  const QString name = parser.value(format);
  // Workbook is only the starting value; the format's name is checked below, and xlsx is the one
  // that leaves it as it is.
  Options options{ExportFormat::Workbook, ToFileName(parser.value(output)),
                  parser.isSet(clinic)    ? Source::Clinic
                  : parser.isSet(history) ? Source::History
                                          : Source::Results,
                  std::nullopt};
  // Whether the option was given decides, not its text, so a request for one patient does not
  // widen into an export of everyone's rows.
  if (parser.isSet(patient)) options.patient = parser.value(patient).toStdString();
  // The names are compared exactly, so "CSV" in capitals is refused as an unknown format.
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
void Write(const Options& options, GridRows& rows, std::vector<GridColumn> columns,
           Workspace& workspace, const std::function<std::string(int row)>& identityOf) {
  ExportWriter writer(options.format, workspace.paths.TemplateFile(), std::move(columns),
                      workspace.paths.OwnFiles());
  try {
    // The writer pulls the rows through GridRows, so the same path serves the local tables and the
    // clinic store.
    writer.Write(rows, options.output, {}, identityOf);
  } catch (const ExportStopped& stopped) {
    // The row's index is shifted by kFirstResultRow, so index 0 is reported as the row where the
    // first result stands. The new exception is not a NotAWorkbook, so it passes through WriteSaid
    // to the caller.
    throw std::runtime_error("The export stopped at the result in row " +
                             std::to_string(stopped.row + kFirstResultRow) + ": " + stopped.what() +
                             ". Nothing was saved.");
  }
}

// Writes the rows, saying what was written or why nothing was.
// identityOf: the rows' ResultIdentity, where they have one.
int WriteSaid(const Options& options, GridRows& rows, std::vector<GridColumn> columns,
              Workspace& workspace, const std::function<std::string(int row)>& identityOf = {}) {
  // Only a bad template is turned into an exit code here; other exceptions go on to the caller,
  // which lets ExportClinic give a ClinicError its own code.
  try {
    Write(options, rows, std::move(columns), workspace, identityOf);
  } catch (const NotAWorkbook& error) {
    Say("The export template is missing or damaged: " + std::string(error.what()));
    return kFailure;
  }
  // Goes to the standard error stream, as the program's other messages do. Only a finished file
  // gets this far.
  std::cerr << "Exported " << rows.ShownCount() << " rows to " << options.output << "."
            << std::endl;
  return 0;
}

// The clinic's rows are read from one snapshot of the store, a page at a time.
int ExportClinic(const Options& options, Workspace& workspace) {
  // The clinic export depends on this setting alone; the local database is not opened for it.
  const std::string setting = workspace.option.ClinicService;
  if (setting.empty()) {
    Say("No clinic store is named: set Service in the [CLINIC] section of " +
        workspace.paths.UserDir + "APP.INI.");
    return kFailure;
  }
  // The rows' texts as the local file's are written: in the user's decimal separator and words.
  workspace.dm.SetDateTimeFormats();
  try {
    // Declared before the rows that read through it, so it is destroyed after them, also when an
    // exception leaves the block.
    PgConnection clinic(ClinicConninfo(setting));
    ClinicRows rows;
    // Set before Open so that the rows are opened for this patient; without a value, every
    // patient's rows are read.
    rows.SetPatient(options.patient);
    rows.Open(clinic);
    // Without this query an unknown identifier would look like a patient without results and give
    // an empty export with exit code 0. The identifier travels as the parameter $1, so quotes in
    // it cannot change the statement.
    if (options.patient &&
        clinic.Execute("SELECT 1 FROM clinic_patients WHERE identifier = $1", {*options.patient})
                .Rows() == 0) {
      rows.Close();
      Say("The clinic store has no patient with the identifier " + *options.patient + ".");
      return kFailure;
    }
    // The code is kept so that the rows can be closed before returning. No identityOf is passed,
    // so the writer gets an empty function for clinic rows.
    const int exitCode = WriteSaid(
        options, rows,
        ResultColumns::WithPatients(ResultColumns::MakeClinic(workspace.texts), workspace.texts),
        workspace);
    rows.Close();
    return exitCode;
  } catch (const ClinicError& error) {
    // Covers connecting, the patient query and any ClinicError that comes out of the writing: 6
    // when the store cannot be reached, 7 when it refuses.
    return SayClinicError(error);
  }
}

// Prepares the local rows, or leaves to ExportClinic when the clinic store is the source.
int Export(const Options& options) {
  Workspace workspace(ToFileName(QCoreApplication::applicationFilePath()));
  if (options.source == Source::Clinic) return ExportClinic(options, workspace);
  if (!workspace.Open(TDM::Access::Reading)) return kFailure;
  if (options.patient) {
    // The filter works on the local database's own id, so the identifier is looked up first; an
    // unknown one ends the export before any file is written.
    const auto patient = workspace.PatientByIdentifier(*options.patient);
    if (!patient) return kFailure;
    workspace.dm.SetPatientFilter(patient->id);
  }
  // Read a page at a time: memory does not grow with the table.
  GridRows* rows = &workspace.dm.qryCheckDataEntryPages;
  // Both sources belong to the workspace's data module, so the pointer stays valid for as long as
  // the workspace does. The patient filter is already in place when either is read.
  if (options.source == Source::History) {
    workspace.dm.ReadHistory();
    rows = &workspace.dm.qryCheckDataEntryHis;
  } else {
    workspace.dm.ReadResultPages();
  }
  // Stays empty for xlsx and CSV; only a FHIR export gives its rows identities.
  std::function<std::string(int)> identityOf;
  // Made after the source is chosen and read, because it is built on those very rows.
  if (options.format == ExportFormat::Fhir)
    identityOf = LocalResultIdentities(workspace.dm.Connection(), *rows);
  return WriteSaid(
      options, *rows,
      ResultColumns::WithPatients(ResultColumns::Make(workspace.texts), workspace.texts), workspace,
      identityOf);
}

}  // namespace

// The export starts only when Parse gave options; otherwise its exit code is passed on unchanged.
int RunExport(const QStringList& arguments) {
  const auto parsed = Parse(arguments);
  if (const int* exitCode = std::get_if<int>(&parsed)) return *exitCode;
  return Export(std::get<Options>(parsed));
}

}  // namespace tessel::ctl
