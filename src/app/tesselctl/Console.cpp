/*
 * Gives the tesselctl commands their shared console behaviour: one-line messages on standard
 * error, help on standard output, and checks of the command line. The parsing helpers return
 * either a value to go on with or the exit code the process should end with, after the message or
 * help has been printed. ParseCommand sets up the caller's parser and handles help and errors;
 * ChooseSubcommand does the same for commands that have subcommands.
 */
#include "tesselctl/Console.h"

#include <iostream>

#include "clinic/Postgres.h"
#include "shell/Analytes.h"

namespace tessel::ctl {

// Keeps each message on one line so that scripts can read it. Dropping '\r' makes a Windows line
// end count once: "a\r\nb" becomes "a / b".
void Say(const std::string& text) {
  std::string line;
  for (const char c : text) {
    if (c == '\r') continue;
    line += c == '\n' ? std::string(" / ") : std::string(1, c);
  }
  std::cerr << "tesselctl: " << line << std::endl;
}

void ConsoleNotices::Tell(Notice notice) {
  Say(notice.detail.empty() ? notice.text : notice.text + "\n\n" + notice.detail);
}

// Every cause other than Unreachable counts as a refusal.
int SayClinicError(const ClinicError& error) {
  Say(error.what());
  return error.GetCause() == ClinicError::Cause::Unreachable ? kClinicUnreachable : kClinicRefused;
}

int UsageError(const QString& reason) {
  std::cerr << "tesselctl: " << reason.toStdString() << "\n"
            << "Try 'tesselctl --help' for more information." << std::endl;
  return kUsage;
}

// Asking for "help" also covers its short form -h, since the parser matches all names of an
// option.
bool HelpAsked(const QCommandLineParser& parser) {
  return parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"));
}

int ShowHelp(const QCommandLineParser& parser, const QString& command) {
  // Qt's usage line names the program by the path it was called by, and puts the options before
  // the positional arguments, where a command's options follow it.
  QString text = parser.helpText();
  const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
  const QString options = QStringLiteral("[options]");
  // What follows "[options]" on the first line, that is the positional arguments. It is used only
  // when no command is named; otherwise the command's name takes its place.
  const QString rest = text.left(lineEnd).mid(text.indexOf(options) + options.size()).trimmed();
  text.replace(0, lineEnd,
               QStringLiteral("Usage: tesselctl ") + (command.isEmpty()
                                                          ? options + QLatin1Char(' ') + rest
                                                          : command + QLatin1Char(' ') + options));
  std::cout << text.toStdString() << std::flush;
  return 0;
}

// An empty result means the caller may go on; otherwise the caller must return the exit code held
// in it. A negative operand count turns off the check for surplus arguments.
std::optional<int> ParseCommand(QCommandLineParser& parser, const QStringList& arguments,
                                const QString& command, const QString& description, int operands) {
  parser.setApplicationDescription(description);
  parser.addPositionalArgument(command, QStringLiteral("The command."), command);
  parser.addHelpOption();
  // Help is looked for before anything is checked: it never runs the command.
  if (!parser.parse(arguments) && !HelpAsked(parser)) return UsageError(parser.errorText());
  if (HelpAsked(parser)) return ShowHelp(parser, command);
  // The command's name is itself a positional argument, hence the 1. With 2 operands allowed,
  // "choose 17 here more" has 4 entries, and the one at index 3, "more", is reported.
  if (operands >= 0 && parser.positionalArguments().size() > 1 + operands) {
    return UsageError(
        QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments()[1 + operands]));
  }
  return std::nullopt;
}

std::optional<int> Bounded(const QString& text, int low, int high) {
  bool ok = false;
  const int value = text.toInt(&ok);
  if (!ok || value < low || value > high) return std::nullopt;
  return value;
}

std::variant<QString, int> ChooseSubcommand(const QStringList& arguments, const QString& command,
                                            const QStringList& subcommands, const char* summary) {
  // The subcommand must stand directly after the command; an option in its place is either a
  // request for help or an error. The size is tested first so that index 2 exists.
  if (arguments.size() < 3 || arguments[2].startsWith(QLatin1Char('-'))) {
    if (arguments.size() >= 3 &&
        (arguments[2] == QLatin1String("--help") || arguments[2] == QLatin1String("-h"))) {
      QStringList helps;
      for (const QString& subcommand : subcommands)
        helps << QStringLiteral("'tesselctl %1 %2 --help'").arg(command, subcommand);
      std::cout << "Usage: tesselctl " << command.toStdString() << ' '
                << subcommands.join(QLatin1Char('|')).toStdString() << " [options]\n"
                << summary << ": " << helps.join(QStringLiteral(", ")).toStdString() << ".\n";
      return 0;
    }
    // For status, send and choose this gives "status, send or choose". The list must not be empty,
    // because last() needs an entry.
    const QString choices = subcommands.mid(0, subcommands.size() - 1).join(QStringLiteral(", ")) +
                            QStringLiteral(" or ") + subcommands.last();
    return UsageError(QStringLiteral("%1 needs %2").arg(command, choices));
  }
  if (!subcommands.contains(arguments[2]))
    return UsageError(QStringLiteral("unknown %1 command '%2'").arg(command, arguments[2]));
  return arguments[2];
}

// The analyte columns follow GridOrder, so rows printed under this heading must use the same
// order.
void PrintResultHeading() {
  std::cout << "ID\tDate\tTime";
  for (const Analyte* analyte : GridOrder())
    std::cout << '\t' << analyte->name;
  std::cout << '\n';
}

}  // namespace tessel::ctl
