// TesselHB's work without a window, for scripts and for trying a meter:
//
//   tesselctl download --port N [--idle-seconds S]
//   tesselctl export --format xlsx|csv|fhir --output FILE [--history]
//   tesselctl recover --raw FILE [--import]
//   tesselctl clinic status|send
//
// Each command works in the program's folder, settings and database as the program does.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <exception>
#include <iostream>

#include "shell/Version.h"
#include "tesselctl/Commands.h"
#include "tesselctl/Console.h"

// Reads only the options before the command's name, then hands the rest to that command's own
// function and returns its exit status.
int main(int argc, char* argv[]) {
  using namespace tessel::ctl;
  // Must exist before the arguments are read here and before Recover asks for the application's
  // file path.
  QCoreApplication application(argc, argv);
  // Set before parsing because showVersion prints the application's version.
  QCoreApplication::setApplicationVersion(QString::fromLatin1(tessel::kVersion));
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Run TesselHB's download, export, recovery and clinic store without a window.\n\n"
      "Commands:\n"
      "  download --port N [--idle-seconds S]\n"
      "      Store the meter's next transfer, as Start does in the program, and print its\n"
      "      rows. N is the meter's port (1-255), S the seconds to wait for a transfer\n"
      "      (1-86400, 60 by default).\n"
      "  export --format xlsx|csv|fhir --output FILE [--history]\n"
      "      Write the result table, or the history, to FILE as a workbook, as CSV or as a\n"
      "      FHIR R4 bundle. Works while the program runs.\n"
      "  recover --raw FILE [--import]\n"
      "      List the records of a raw log that the database lacks, and with --import add\n"
      "      them to the result table.\n"
      "  clinic status|send\n"
      "      Tell what waits for the clinic store named in APP.INI, or send it now.\n\n"
      "'tesselctl COMMAND --help' tells a command's options and exit status.\n\n"
      "Exit status: 0 on success; 1 on a failure (said in one line); 2 for a wrong command\n"
      "line; 3 when download got no transfer within the idle time; 4 when results were\n"
      "received or recovered that the database refused (those the raw log holds are kept\n"
      "there; the message counts them); 5 when download lost the port during the transfer\n"
      "(the records received before are stored and printed); 6 when the clinic store cannot\n"
      "be reached; 7 when it refuses; 8 when clinic status finds rows waiting."));
  parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("The command to run."),
                               QStringLiteral("COMMAND [OPTION]..."));
  // Parsing of options stops at the command's name. In "recover --raw FILE" the --raw stays among
  // the positional arguments for RunRecover, instead of being refused here as unknown.
  parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
  parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  // A request for help wins over a mistake elsewhere on the line, so the error is reported only
  // when no help was asked for.
  if (!parser.parse(QCoreApplication::arguments()) && !HelpAsked(parser))
    return UsageError(parser.errorText());
  if (HelpAsked(parser)) return ShowHelp(parser, {});
  // showVersion prints and ends the process, so nothing below runs after it.
  if (parser.isSet(version)) parser.showVersion();
  const QStringList command = parser.positionalArguments();
  if (command.isEmpty()) return UsageError(QStringLiteral("a command is needed"));
  // A Qt parser takes the first entry as the program's name and skips it, so that name is put back
  // in front. "recover --raw FILE" is passed on as the program, "recover", "--raw" and "FILE".
  const QStringList arguments = QStringList{QCoreApplication::arguments()[0]} + command;
  // Commands may throw: an exception derived from std::exception ends here as one line and
  // kFailure, such as the raw log that ReadRawLogFile could not read.
  try {
    if (command[0] == QLatin1String("download")) return RunDownload(arguments);
    if (command[0] == QLatin1String("export")) return RunExport(arguments);
    if (command[0] == QLatin1String("recover")) return RunRecover(arguments);
    if (command[0] == QLatin1String("clinic")) return RunClinic(arguments);
  } catch (const std::exception& error) {
    std::cerr << "tesselctl: " << error.what() << std::endl;
    return kFailure;
  }
  // Reached only when no name above matched, since each match returns.
  return UsageError(QStringLiteral("unknown command '%1'").arg(command[0]));
}
