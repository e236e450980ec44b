/*
 * Compares a raw log with the database, prints the records the database lacks and, with --import,
 * stores them. Recover reads the log before it opens the database, lets FindMissingRecords compare
 * the two, and prints the missing records before importing them, so the list appears even if the
 * import fails. The rows go to standard output, the counts and damaged parts to standard error, so
 * redirected output holds the table alone.
 */
#include <QCoreApplication>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <system_error>
#include <variant>

#include "download/RawLogRecovery.h"
#include "download/RecordImport.h"
#include "platform/QtText.h"
#include "shell/Analytes.h"
#include "shell/ControlEscape.h"
#include "shell/FileRead.h"
#include "tesselctl/Commands.h"
#include "tesselctl/Workspace.h"

namespace tessel::ctl {

namespace {

struct Options {
  std::string rawLog;
  bool import;
};

std::variant<Options, int> Parse(const QStringList& arguments) {
  QCommandLineParser parser;
  const QCommandLineOption raw({QStringLiteral("r"), QStringLiteral("raw")},
                               QStringLiteral("The raw log to read (required), such as the "
                                              "program's CHOLRaw.txt."),
                               QStringLiteral("FILE"));
  const QCommandLineOption import(
      QStringLiteral("import"),
      QStringLiteral("Append the missing records to the result table, through the same import "
                     "as a download."));
  parser.addOption(raw);
  parser.addOption(import);
  if (const auto exitCode = ParseCommand(
          parser, arguments, QStringLiteral("recover"),
          QStringLiteral(
              "Read the records the meter sent back out of a raw log, where the program keeps "
              "them before they reach the database, and print as tab-separated text those that "
              "neither the result table nor the history holds (the same meter ID, date, time and "
              "result lines; a result sent twice is missing once when it is stored once). "
              "Records whose date the import cannot read are counted, not listed. A damaged part "
              "of the log (a write cut short) costs the record it lies in: it is skipped, said "
              "with its lines, and reading goes on. A file that is no raw log is refused and "
              "nothing is written.\n\n"
              "Exit status: 0 when the log was read (and the missing records were imported, "
              "with --import); 1 on a failure (said in one line); 2 for a wrong command line; 4 "
              "when the database refused the records to import."))) {
    return *exitCode;
  }
  // An empty FILE is refused here as a usage error rather than later as a file that cannot be
  // read.
  if (!parser.isSet(raw) || parser.value(raw).isEmpty())
    return UsageError(QStringLiteral("recover needs --raw FILE"));
  return Options{ToFileName(parser.value(raw)), parser.isSet(import)};
}

// Rewords the system error with the path and its cause. The exception is not caught in Recover and
// ends in main as a one-line message and kFailure.
std::string ReadRawLogFile(const std::string& path) {
  try {
    return ReadWholeFile(path);
  } catch (const std::system_error& error) {
    throw std::runtime_error("Cannot read the raw log " + path + ": " +
                             std::strerror(error.code().value()));
  }
}

// In the grid's column order, as download prints its rows; bytes that are not UTF-8 as the
// exports write them, control characters written out.
void PrintRecords(const std::vector<TMeterRecord>& records) {
  PrintResultHeading();
  const auto ordered = GridOrder();
  for (const TMeterRecord& r : records) {
    std::cout << EscapedControls(TextAfterLabel(r.IdLine, "ID:")) << '\t'
              << EscapedControls(r.DateText) << '\t' << EscapedControls(r.TimeText);
    // The columns follow GridOrder, but Lines is indexed by place in kAnalytes. The pointer's
    // distance from kAnalytes.data() is that index: the third analyte of the table gives 2. This
    // holds only while GridOrder returns pointers into kAnalytes itself, not to copies.
    for (const Analyte* analyte : ordered)
      std::cout << '\t'
                << EscapedControls(r.Lines[static_cast<std::size_t>(analyte - kAnalytes.data())]);
    std::cout << '\n';
  }
  std::cout.flush();
}

int Recover(const Options& options) {
  const std::string log = ReadRawLogFile(options.rawLog);
  Workspace workspace(ToFileName(QCoreApplication::applicationFilePath()));
  // Records are only added by the program that holds the database.
  if (options.import && workspace.HeldByProgram()) return kFailure;
  // Importing asks for Exclusive access, listing only for Reading, so that listing can go on
  // beside the running program.
  if (!workspace.Open(options.import ? TDM::Access::Exclusive : TDM::Access::Reading))
    return kFailure;
  const RawLogRecovery recovery = FindMissingRecords(log, workspace.dm.Connection());
  for (const std::string& part : recovery.damaged)
    std::cerr << "tesselctl: skipped a damaged part of the raw log, " << part << "." << std::endl;
  PrintRecords(recovery.missing);
  // With 12 records logged, 3 missing and 1 undated this reads "12 records in the raw log, 3 not
  // in the database, 1 with a date not read."
  std::cerr << recovery.logged << " records in the raw log, " << recovery.missing.size()
            << " not in the database";
  if (recovery.undated > 0) std::cerr << ", " << recovery.undated << " with a date not read";
  std::cerr << "." << std::endl;
  if (!options.import || recovery.missing.empty()) return 0;

  // ImportRecords takes its records from a queue, so the missing ones are pushed in the order in
  // which they were printed.
  TMeterRecordQuery queue;
  for (const TMeterRecord& record : recovery.missing)
    queue.Push(record);
  ImportCounters counters;
  const ImportReport report =
      ImportRecords(queue, {workspace.dm.qryCheckDataEntry, counters, [](const std::string&) {}});
  for (const ImportNote& note : report.notes)
    Say(note.text);
  // The notes are said first. A failed write then ends with a status of its own, so that a script
  // can tell it from a log that could not be read.
  if (report.writeFailure) {
    Say("The results could not be saved in the database: " + *report.writeFailure);
    return kNotStored;
  }
  std::cerr << "Imported " << counters.TransferCount << " records." << std::endl;
  return 0;
}

}  // namespace

int RunRecover(const QStringList& arguments) {
  const auto parsed = Parse(arguments);
  if (const int* exitCode = std::get_if<int>(&parsed)) return *exitCode;
  return Recover(std::get<Options>(parsed));
}

}  // namespace tessel::ctl
