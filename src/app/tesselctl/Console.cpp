#include "tesselctl/Console.h"

#include <iostream>

namespace tessel::ctl {

BoxAnswer ConsoleBox::Show(const std::string& text, const std::string&, BoxIcon,
                           BoxButtons buttons) {
  std::string line;
  for (const char c : text) {
    if (c == '\r') continue;
    line += c == '\n' ? std::string(" / ") : std::string(1, c);
  }
  std::cerr << "tesselctl: " << line << std::endl;
  return buttons == BoxButtons::Ok ? BoxAnswer::Ok : BoxAnswer::No;
}

int UsageError(const QString& reason) {
  std::cerr << "tesselctl: " << reason.toStdString() << "\n"
            << "Try 'tesselctl --help' for more information." << std::endl;
  return kUsage;
}

std::optional<int> ParseCommand(QCommandLineParser& parser, const QStringList& arguments,
                                const QString& command, const QString& description) {
  parser.setApplicationDescription(description);
  parser.addPositionalArgument(command, QStringLiteral("The command."), command);
  const QCommandLineOption help = parser.addHelpOption();
  if (!parser.parse(arguments)) return UsageError(parser.errorText());
  if (parser.isSet(help)) parser.showHelp(0);
  if (parser.positionalArguments().size() > 1) {
    return UsageError(
        QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments()[1]));
  }
  return std::nullopt;
}

std::optional<int> Bounded(const QString& text, int low, int high) {
  bool ok = false;
  const int value = text.toInt(&ok);
  if (!ok || value < low || value > high) return std::nullopt;
  return value;
}

}  // namespace tessel::ctl
