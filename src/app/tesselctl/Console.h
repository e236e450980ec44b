#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <variant>

#include "shell/Notice.h"

namespace tessel {
class ClinicError;
}

namespace tessel::ctl {

// Exit codes shared by the commands.
constexpr int kFailure = 1;
constexpr int kUsage = 2;
constexpr int kNoTransfer = 3;
constexpr int kNotStored = 4;
constexpr int kPortLost = 5;
constexpr int kClinicUnreachable = 6;
constexpr int kClinicRefused = 7;
constexpr int kClinicWaiting = 8;
constexpr int kDeliveryRefused = 9;

// Writes text to the standard error stream on one line, after "tesselctl: ".
void Say(const std::string& text);

// Says the clinic store's failure and gives its exit code: kClinicUnreachable or kClinicRefused.
int SayClinicError(const ClinicError& error);

// The core's notices, said as they are told, a detail after its text.
class ConsoleNotices : public NoticeSink {
 public:
  void Tell(Notice notice) override;
};

// Says the reason and where help is, and gives kUsage.
int UsageError(const QString& reason);

// Whether --help, -h or --help-all was given, however wrong the rest of the command line is.
bool HelpAsked(const QCommandLineParser& parser);
// Prints the help, with a command's usage as "tesselctl COMMAND [options]", and gives 0.
int ShowHelp(const QCommandLineParser& parser, const QString& command);

// Parses a command's arguments (the program's name, the command's, then its options) with the
// options already added to parser, after giving it the description, the command as its first
// argument and --help. Help is printed, and gives 0, before anything else is looked at: it never
// runs the command. Gives the exit code when the command is not to run: a wrong command line is
// said, and gives kUsage. operands: the arguments the command takes after its name, at most (-1:
// any number); they follow the command in parser.positionalArguments().
std::optional<int> ParseCommand(QCommandLineParser& parser, const QStringList& arguments,
                                const QString& command, const QString& description,
                                int operands = 0);

// The subcommand of a command that has them ("status" of "tesselctl clinic status"): the argument
// after the command, when it is one of subcommands. Without one, --help or -h prints the usage, the
// summary and where each subcommand's help is, and gives 0; anything else, an unknown subcommand
// too, is said and gives kUsage.
std::variant<QString, int> ChooseSubcommand(const QStringList& arguments, const QString& command,
                                            const QStringList& subcommands, const char* summary);

// Prints the heading of the results download and recover print, in the grid's column order:
// "ID", "Date", "Time" and the analytes, separated by tabs.
void PrintResultHeading();

// A whole number within [low, high] from an option's value.
std::optional<int> Bounded(const QString& text, int low, int high);

}  // namespace tessel::ctl
