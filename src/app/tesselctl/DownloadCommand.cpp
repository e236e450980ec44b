#include <QCoreApplication>
#include <QTimer>
#include <exception>
#include <iostream>
#include <variant>
#include <vector>

#include "download/DeviceTones.h"
#include "download/DownloadStation.h"
#include "platform/QtMeterNotifier.h"
#include "platform/QtText.h"
#include "platform/TermiosSerialPort.h"
#include "platform/UdevPortRegistry.h"
#include "shell/Analytes.h"
#include "shell/ControlEscape.h"
#include "tesselctl/Commands.h"
#include "tesselctl/Workspace.h"

namespace tessel::ctl {

namespace {

struct Options {
  int port = 0;
  int idleSeconds = 60;
};

// A day: long enough for any meter, and far from overflowing the timer's milliseconds.
constexpr int kMaxIdleSeconds = 86400;

std::variant<Options, int> Parse(const QStringList& arguments) {
  QCommandLineParser parser;
  const QCommandLineOption port({QStringLiteral("p"), QStringLiteral("port")},
                                QStringLiteral("The meter's port number, 1-255 (required)."),
                                QStringLiteral("N"));
  const QCommandLineOption idle({QStringLiteral("i"), QStringLiteral("idle-seconds")},
                                QStringLiteral("Seconds to wait for a transfer, 1-86400."),
                                QStringLiteral("S"), QStringLiteral("60"));
  parser.addOption(port);
  parser.addOption(idle);
  if (const auto exitCode = ParseCommand(
          parser, arguments, QStringLiteral("download"),
          QStringLiteral(
              "Listen on the meter's port until its first transfer is done, store it as Start "
              "does in the program (the result table is emptied first) and print its rows as "
              "tab-separated text in the grid's columns.\n\n"
              "Exit status: 0 when the transfer was stored and printed; 1 on a failure (said in "
              "one line); 2 for a wrong command line; 3 when no transfer came within the idle "
              "time; 4 when results were received that the database refused (only the stored "
              "rows are printed; the others are kept in the raw log, from which recover --import "
              "stores them); 5 when the port was lost during the transfer (the records received "
              "before are stored and printed)."))) {
    return *exitCode;
  }
  if (!parser.isSet(port)) return UsageError(QStringLiteral("download needs --port N"));
  const auto portNumber = Bounded(parser.value(port), 1, 255);
  if (!portNumber) return UsageError(QStringLiteral("the port is a number from 1 to 255"));
  const auto idleSeconds = Bounded(parser.value(idle), 1, kMaxIdleSeconds);
  if (!idleSeconds) return UsageError(QStringLiteral("the idle time is 1 to 86400 seconds"));
  return Options{*portNumber, *idleSeconds};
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
  // tesselctl clinic send sends them.
  void RowsStored() override {}
  void ReportProblem(const std::string& text) override {
    std::cerr << "tesselctl: " << text << std::endl;
  }
  void Tell(Notice notice) override { notices_.Tell(std::move(notice)); }
  // Nobody is there to answer.
  bool Confirm(const std::string&) override { return false; }
  // The rows in memory end with the process.
  std::string RefusedRowsFate(const std::string& rawLog) const override {
    return "tesselctl ends without them; store those in the raw log with: tesselctl recover "
           "--raw " +
           rawLog + " --import";
  }

 private:
  ConsoleNotices notices_;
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
    if (event->type() != MeterQtEvent::EventType() || !session_) return;
    const MeterEvent& meterEvent = static_cast<const MeterQtEvent*>(event)->Event();
    if (!session_->OnMeterEvent(meterEvent)) {
      failed_ = true;
      QCoreApplication::quit();
    } else if (meterEvent.kind == MeterEvent::Kind::TransferStarted) {
      idle_.stop();
    } else if (meterEvent.kind == MeterEvent::Kind::TransferDone) {
      done_ = true;
      QCoreApplication::quit();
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
  for (const char* name : {"fMeterID", "fDate_cal", "fTime_String"})
    columns.push_back(rows.CheckedIndex(name));
  for (const Analyte* analyte : GridOrder())
    columns.push_back(rows.CheckedIndex(ShownField(*analyte)));
  PrintResultHeading();
  for (int row = 0; row < rows.RecordCount(); ++row) {
    if (rows.Pending(row)) continue;
    for (std::size_t c = 0; c < columns.size(); ++c) {
      std::cout << (c ? "\t" : "") << EscapedControls(rows.DisplayText(row, columns[c]));
    }
    std::cout << "\n";
  }
  std::cout.flush();
}

int Download(const Options& options) {
  const std::string exeFile = ToFileName(QCoreApplication::applicationFilePath());
  Workspace workspace(exeFile);
  if (workspace.HeldByProgram()) return kFailure;
  TGlobalOption& option = workspace.option;
  // The port is the one asked for, whatever the settings file says.
  option.Comm.Port = options.port;
  const auto reloadSettings = [&] {
    InitAppPaths(exeFile, option, workspace.notices);
    option.Comm.Port = options.port;
  };
  if (!workspace.Open(TDM::Access::Exclusive)) return kFailure;
  const AppPaths& paths = workspace.paths;
  TDM& dm = workspace.dm;

  // Declared so that whatever the driver posts to outlives the driver's thread.
  QTimer idle;
  MeterMessages messages(idle);
  ConsoleView view;
  UdevPortRegistry ports(paths.DataRoot);
  NoTones tones;
  DownloadStation station(paths, std::make_unique<TermiosSerialPort>(paths.DataRoot),
                          std::make_unique<QtMeterNotifier>(&messages), dm, workspace.texts, option,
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
    Say("Results not stored in the database: " + std::to_string(results.PendingCount()) + ". " +
        session.WhereRefusedRowsAre() + " " + view.RefusedRowsFate(paths.RawLogFile()));
    return kNotStored;
  }
  if (!closed || messages.Failed()) return kFailure;
  if (session.PortWasLost()) {
    PrintRows(results);
    Say("The transfer was cut: the port was lost. The records received before are stored.");
    return kPortLost;
  }
  if (!messages.TransferDone()) {
    Say("No transfer within " + std::to_string(options.idleSeconds) + " seconds.");
    return kNoTransfer;
  }
  PrintRows(results);
  return 0;
}

}  // namespace

int RunDownload(const QStringList& arguments) {
  const auto parsed = Parse(arguments);
  if (const int* exitCode = std::get_if<int>(&parsed)) return *exitCode;
  return Download(std::get<Options>(parsed));
}

}  // namespace tessel::ctl
