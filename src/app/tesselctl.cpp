// The download pipeline without a window, for scripts and for trying a meter:
//
//   tesselctl download --port N [--idle-seconds S]
//
// Does what Start does in the program (same program folder, settings, lock, database; the result
// table is emptied), listens until the first transfer is done, imports it and prints the rows as
// tab-separated text in the grid's columns. The exit codes are in kExitCodes below.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "download/DeviceTones.h"
#include "download/DownloadStation.h"
#include "platform/QtMeterNotifier.h"
#include "platform/QtSerialComm.h"
#include "platform/QtTranslator.h"
#include "platform/UdevPortRegistry.h"
#include "shell/AppPaths.h"
#include "shell/LockFile.h"
#include "shell/Settings.h"
#include "shell/Translation.h"
#include "shell/Version.h"
#include "store/DataModule.h"

namespace {

using namespace tessel;

constexpr int kFailure = 1;
constexpr int kUsage = 2;
constexpr int kNoTransfer = 3;
constexpr int kNotStored = 4;

// Messages go to the standard error stream, one line each; questions are answered No.
class ConsoleBox : public MessageBox {
 public:
  BoxAnswer Show(const std::string& text, const std::string&, BoxIcon,
                 BoxButtons buttons) override {
    std::string line;
    for (const char c : text) {
      if (c == '\r') continue;
      line += c == '\n' ? std::string(" / ") : std::string(1, c);
    }
    std::cerr << "tesselctl: " << line << std::endl;
    return buttons == BoxButtons::Ok ? BoxAnswer::Ok : BoxAnswer::No;
  }
};

constexpr char kExitCodes[] =
    "Exit status: 0 when the transfer was stored and printed; 1 on a failure (said in one\n"
    "line); 2 for a wrong command line; 3 when no transfer came within the idle time; 4 when\n"
    "results were received that the database refused (only the stored rows are printed;\n"
    "the others are kept in the raw log).";

struct Options {
  int port = 0;
  int idleSeconds = 60;
};

// A day: long enough for any meter, and far from overflowing the timer's milliseconds.
constexpr int kMaxIdleSeconds = 86400;

int UsageError(const QString& reason) {
  std::cerr << "tesselctl: " << reason.toStdString() << "\n"
            << "Try 'tesselctl --help' for more information." << std::endl;
  return kUsage;
}

// A whole number within [low, high] from an option's value.
std::optional<int> Bounded(const QString& text, int low, int high) {
  bool ok = false;
  const int value = text.toInt(&ok);
  if (!ok || value < low || value > high) return std::nullopt;
  return value;
}

// The download command's options: the arguments after "download".
std::variant<Options, int> ParseDownload(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Listen on the meter's port until its first transfer is done, store it as "
                     "Start does in the program (the result table is emptied first) and print "
                     "its rows as tab-separated text in the grid's columns.\n\n") +
      QLatin1String(kExitCodes));
  parser.addPositionalArgument(QStringLiteral("download"), QStringLiteral("The command."),
                               QStringLiteral("download"));
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption port({QStringLiteral("p"), QStringLiteral("port")},
                                QStringLiteral("The meter's port number, 1-255 (required)."),
                                QStringLiteral("N"));
  const QCommandLineOption idle({QStringLiteral("i"), QStringLiteral("idle-seconds")},
                                QStringLiteral("Seconds to wait for a transfer, 1-86400."),
                                QStringLiteral("S"), QStringLiteral("60"));
  parser.addOption(port);
  parser.addOption(idle);
  if (!parser.parse(arguments)) return UsageError(parser.errorText());
  if (parser.isSet(help)) parser.showHelp(0);
  if (parser.positionalArguments().size() > 1) {
    return UsageError(
        QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments()[1]));
  }
  Options options;
  if (!parser.isSet(port)) return UsageError(QStringLiteral("download needs --port N"));
  const auto portNumber = Bounded(parser.value(port), 1, 255);
  if (!portNumber) return UsageError(QStringLiteral("the port is a number from 1 to 255"));
  const auto idleSeconds = Bounded(parser.value(idle), 1, kMaxIdleSeconds);
  if (!idleSeconds) return UsageError(QStringLiteral("the idle time is 1 to 86400 seconds"));
  options.port = *portNumber;
  options.idleSeconds = *idleSeconds;
  return options;
}

// Status lines and problems go to the standard error stream; there are no controls to set.
class ConsoleView : public DownloadView {
 public:
  void SetStatusText(int, const std::string& text) override {
    if (!text.empty()) std::cerr << text << std::endl;
  }
  void ShowReceiving(bool) override {}
  void EnableTransferLockedCommands(bool) override {}
  void ShowBusy(bool) override {}
  void ReportProblem(const std::string& text) override {
    std::cerr << "tesselctl: " << text << std::endl;
  }
};

// The port is given on the command line, so no device arrival is answered and no tone sounds.
class NoTones : public TonePlayer {
 public:
  void PlayTone(std::uint16_t, std::int32_t) override {}
};

// Hands the meter's messages to the session on this thread, and ends the run when the first
// transfer is done or a message could not be handled.
class MeterMessages : public QObject {
 public:
  explicit MeterMessages(QTimer& idle) : idle_(idle) {}

  void SetSession(DownloadSession& session) { session_ = &session; }
  bool TransferDone() const { return done_; }
  bool Failed() const { return failed_; }

 protected:
  void customEvent(QEvent* event) override {
    if (event->type() != MeterEvent::EventType() || !session_) return;
    const auto* message = static_cast<const MeterEvent*>(event);
    if (!session_->OnMeterMessage(message->Message(), message->WParam(), message->LParam())) {
      failed_ = true;
      QCoreApplication::quit();
    } else if (message->Message() == WM_METER_TRANSFER) {
      if (message->WParam() == 0) {
        idle_.stop();
      } else {
        done_ = true;
        QCoreApplication::quit();
      }
    }
  }

 private:
  QTimer& idle_;
  DownloadSession* session_ = nullptr;
  bool done_ = false;
  bool failed_ = false;
};

// The stored rows only: a row the database refused is not a result the user has.
void PrintRows(const ResultSet& rows) {
  std::vector<int> columns;
  for (const char* name : {"fMeterID", "fDate_cal", "fTime_String", "fChol_cal", "fHdl_cal",
                           "fTrig_Cal", "fLdl_Cal", "fCholDivHdl", "fCHD_s"}) {
    columns.push_back(rows.CheckedIndex(name));
  }
  std::cout << "ID\tDate\tTime\tCHOL\tHDL\tTRIG\tLDL\tCHOL/HDL\tCHD\n";
  for (int row = 0; row < rows.RecordCount(); ++row) {
    if (rows.Pending(row)) continue;
    for (std::size_t c = 0; c < columns.size(); ++c) {
      std::cout << (c ? "\t" : "") << rows.DisplayText(row, columns[c]);
    }
    std::cout << "\n";
  }
  std::cout.flush();
}

int Download(const Options& options) {
  const std::string exeFile = QCoreApplication::applicationFilePath().toStdString();
  ConsoleBox box;
  if (DatabaseLockExists(LockFilePath(LocateAppPaths(exeFile)))) {
    box.Show("The program is being run by another user, please check it!", "warning",
             BoxIcon::Error, BoxButtons::Ok);
    return kFailure;
  }
  TGlobalOption option;
  // The port is the one asked for, whatever the settings file says.
  const auto reloadSettings = [&] {
    InitAppPaths(exeFile, option, box);
    option.Comm.Port = options.port;
  };
  const AppPaths paths = InitAppPaths(exeFile, option, box);
  option.Comm.Port = options.port;
  const QtTranslator translator(paths.ShareDir, QLocale::system());
  const UserTexts texts(translator, box);
  TOperator op;
  TDM dm(paths, texts, option, op);
  if (!dm.DataModuleCreate()) return kFailure;

  // Declared so that whatever the driver posts to outlives the driver's thread.
  QTimer idle;
  MeterMessages messages(idle);
  ConsoleView view;
  UdevPortRegistry ports(paths.DataRoot);
  NoTones tones;
  DownloadStation station(paths, std::make_unique<QtSerialComm>(paths.DataRoot),
                          std::make_unique<QtMeterNotifier>(&messages), dm, texts, option,
                          reloadSettings, view, ports, tones);
  DownloadSession& session = station.Session();
  messages.SetSession(session);

  if (!session.StartStop() || !session.IsReceiving()) return kFailure;
  idle.setSingleShot(true);
  QObject::connect(&idle, &QTimer::timeout, &QCoreApplication::quit);
  idle.start(options.idleSeconds * 1000);
  QCoreApplication::exec();
  const bool closed = session.Close();
  // Rows the database refused during the transfer get one more try before the process ends.
  ResultSet& results = dm.qryCheckDataEntry;
  if (results.Active() && results.PendingCount() > 0) {
    try {
      results.UpdateBatch();
    } catch (const std::exception& error) {
      dm.Log().Write(error.what());
    }
  }
  if (results.PendingCount() > 0) {
    PrintRows(results);
    box.Show("Results not stored in the database: " + std::to_string(results.PendingCount()) +
                 ". They are kept in the raw log " + paths.RawLogFile() + ".",
             "Error", BoxIcon::Error, BoxButtons::Ok);
    return kNotStored;
  }
  if (!closed || messages.Failed()) return kFailure;
  if (!messages.TransferDone()) {
    box.Show("No transfer within " + std::to_string(options.idleSeconds) + " seconds.", "Error",
             BoxIcon::Error, BoxButtons::Ok);
    return kNoTransfer;
  }
  PrintRows(results);
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  QCoreApplication::setApplicationVersion(QString::fromLatin1(kVersion));
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Run TesselHB's download pipeline without a window.\n\n"
                     "Commands:\n"
                     "  download --port N [--idle-seconds S]\n"
                     "      Store the meter's next transfer, as Start does in the program, and\n"
                     "      print its rows. N is the meter's port (1-255), S the seconds to wait\n"
                     "      for a transfer (1-86400, 60 by default).\n\n"
                     "'tesselctl COMMAND --help' tells a command's options.\n\n") +
      QLatin1String(kExitCodes));
  parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("The command to run."),
                               QStringLiteral("COMMAND [OPTION]..."));
  parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  if (!parser.parse(QCoreApplication::arguments())) return UsageError(parser.errorText());
  if (parser.isSet(version)) parser.showVersion();
  if (parser.isSet(help)) parser.showHelp(0);
  const QStringList command = parser.positionalArguments();
  if (command.isEmpty()) return UsageError(QStringLiteral("a command is needed"));
  if (command[0] != QLatin1String("download")) {
    return UsageError(QStringLiteral("unknown command '%1'").arg(command[0]));
  }
  const auto parsed = ParseDownload(QStringList{QCoreApplication::arguments()[0]} + command);
  if (const int* exitCode = std::get_if<int>(&parsed)) return *exitCode;
  try {
    return Download(std::get<Options>(parsed));
  } catch (const std::exception& error) {
    std::cerr << "tesselctl: " << error.what() << std::endl;
    return kFailure;
  }
}
