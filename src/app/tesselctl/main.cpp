// TesselHB's work without a window, for scripts and for trying a meter:
//
//   tesselctl download --port N [--idle-seconds S]
//   tesselctl export --format xlsx|csv|fhir --output FILE [--history|--clinic] [--patient ID]
//   tesselctl recover --raw FILE [--import]
//   tesselctl clinic status|send
//   tesselctl deliver [status|retry N|check]
//   tesselctl patients add|list|show
//   tesselctl assign|unassign
//
// Each command works in the program's folder, settings and database as the program does.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <exception>
#include <iostream>

#include "shell/Version.h"
#include "tesselctl/Commands.h"
#include "tesselctl/Console.h"
#include "tesselctl/PrivateArguments.h"

// Parses only the command's name and the options before it, then passes the rest to that command's
// own function, whose result is the exit status.
int main(int argc, char* argv[]) {
  using namespace tessel::ctl;
  // Comes before QCoreApplication, which is given argv too. The copy holds the full values, while
  // argv has the private ones blanked from here on, so the parsing below must use the copy.
  const QStringList given = TakePrivateArguments(argc, argv);
  QCoreApplication application(argc, argv);
  QCoreApplication::setApplicationVersion(QString::fromLatin1(tessel::kPackageVersion));
  QCommandLineParser parser;
  // Written out by hand, as this parser does not know the commands' options: a change to one of
  // them has to be made here as well.
  parser.setApplicationDescription(QStringLiteral(
      "Run TesselHB's download, export, recovery, clinic store and EHR delivery without a "
      "window.\n\n"
      "Commands:\n"
      "  download --port N [--idle-seconds S]\n"
      "      Store the meter's next transfer, as Start does in the program, and print its\n"
      "      rows. N is the meter's port (1-255), S the seconds to wait for a transfer\n"
      "      (1-86400, 60 by default).\n"
      "  export --format xlsx|csv|fhir --output FILE [--history|--clinic] [--patient ID]\n"
      "      Write the result table, or the history, to FILE as a workbook, as CSV or as a\n"
      "      FHIR R4 bundle, each row with its patient; with --patient, the patient's rows\n"
      "      only. Works while the program runs.\n"
      "  recover --raw FILE [--import]\n"
      "      List the records of a raw log that the database lacks, and with --import add\n"
      "      them to the result table.\n"
      "  clinic status|send\n"
      "      Tell what waits for the clinic store named in APP.INI, or send it now.\n"
      "  deliver\n"
      "  deliver status\n"
      "  deliver retry N\n"
      "  deliver check\n"
      "      Deliver the results of patients to the EHR named in APP.INI now, tell what\n"
      "      waits for it, send a message it refused again, or ask its FHIR server what it\n"
      "      takes.\n"
      "  patients add --identifier ID --name \"GIVEN FAMILY\" [--birth-date YYYY-MM-DD]\n"
      "           [--gender female|male|other|unknown]\n"
      "  patients list\n"
      "  patients show ID\n"
      "  patients find --identifier ID | --name NAME [--birth-date YYYY-MM-DD]\n"
      "      Add a patient to the register, list the patients, show one with the\n"
      "      numbers of the patient's results, or find one in the EHR (by identifier:\n"
      "      added or updated as the EHR has it).\n"
      "  assign --patient ID --meter METERID\n"
      "  assign --patient ID --row N...\n"
      "  unassign --row N...\n"
      "      Give a meter's results without a patient, or the results numbered N, to the\n"
      "      patient ID; or take their patient from them. Audited.\n\n"
      "'tesselctl COMMAND --help' tells a command's options and exit status.\n\n"
      "Exit status: 0 on success; 1 on a failure (said in one line); 2 for a wrong command\n"
      "line; 3 when download got no transfer within the idle time; 4 when results were\n"
      "received or recovered that the database refused (those the raw log holds are kept\n"
      "there; the message counts them); 5 when download lost the port during the transfer\n"
      "(the records received before are stored and printed); 6 when the clinic store or the\n"
      "EHR cannot be reached; 7 when it refuses; 8 when clinic status or deliver status finds\n"
      "something waiting; 9 when the EHR refused messages."));
  parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("The command to run."),
                               QStringLiteral("COMMAND [OPTION]..."));
  // Everything after the command's name stays unparsed: in "recover --raw FILE", --raw is unknown
  // to this parser but reaches RunRecover as it was typed. So --help after a command asks for that
  // command's help, not this one.
  parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
  parser.addHelpOption();
  // parse() does not act on the help and version options by itself, as process() would, so both
  // are checked by hand below.
  const QCommandLineOption version = parser.addVersionOption();
  // Asking for help wins over a mistake elsewhere in the options, so the error is reported only
  // when no help was asked for.
  if (!parser.parse(given) && !HelpAsked(parser)) return UsageError(parser.errorText());
  if (HelpAsked(parser)) return ShowHelp(parser, {});
  // showVersion prints the version and ends the process, so nothing below runs.
  if (parser.isSet(version)) parser.showVersion();
  const QStringList command = parser.positionalArguments();
  // The lines below read command[0], so an empty list must end here.
  if (command.isEmpty()) return UsageError(QStringLiteral("a command is needed"));
  // The commands' parsers skip their first element as the program's name, so it is put back in
  // front: {tesselctl, recover, --raw, FILE}.
  const QStringList arguments = QStringList{given[0]} + command;
  // A command may throw for a failure it does not report itself, such as a raw log that recover
  // cannot read. The handler turns it into one line and kFailure.
  try {
    if (command[0] == QLatin1String("download")) return RunDownload(arguments);
    if (command[0] == QLatin1String("export")) return RunExport(arguments);
    if (command[0] == QLatin1String("recover")) return RunRecover(arguments);
    if (command[0] == QLatin1String("clinic")) return RunClinic(arguments);
    if (command[0] == QLatin1String("deliver")) return RunDeliver(arguments);
    if (command[0] == QLatin1String("patients")) return RunPatients(arguments);
    // assign and unassign share one function; the flag tells them apart.
    if (command[0] == QLatin1String("assign")) return RunAssign(arguments, true);
    if (command[0] == QLatin1String("unassign")) return RunAssign(arguments, false);
  } catch (const std::exception& error) {
    std::cerr << "tesselctl: " << error.what() << std::endl;
    return kFailure;
  }
  // Reached only when no name matched, since each branch above returns.
  return UsageError(QStringLiteral("unknown command '%1'").arg(command[0]));
}
