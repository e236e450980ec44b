// The download pipeline without a window, for scripts and for trying a meter:
//
//   tesselctl download --port N [--idle-seconds S]
//
// Does what Start does in the program (same program folder, settings, lock, database; the result
// table is emptied), listens until the first transfer is done, imports it and prints the rows as
// tab-separated text in the grid's columns. Exits 0 on success; otherwise prints one line saying
// why and exits 1 (failure), 2 (usage), 3 (no transfer within S seconds, 60 by default) or 4
// (results received that the database refused: only the stored rows are printed).

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "download/DownloadSession.h"
#include "meter/HBMeter.h"
#include "platform/QtMeterNotifier.h"
#include "platform/QtSerialComm.h"
#include "platform/QtTranslator.h"
#include "shell/AppPaths.h"
#include "shell/LockFile.h"
#include "shell/Settings.h"
#include "shell/Translation.h"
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

struct Options {
  int port = 0;
  int idleSeconds = 60;
};

// A day: long enough for any meter, and far from overflowing the timer's milliseconds.
constexpr int kMaxIdleSeconds = 86400;

std::optional<Options> ParseOptions(const QStringList& args) {
  if (args.size() < 2 || args[1] != QLatin1String("download")) return std::nullopt;
  Options options;
  for (int i = 2; i < args.size(); ++i) {
    bool ok = false;
    if (i + 1 >= args.size()) return std::nullopt;
    const int value = args[i + 1].toInt(&ok);
    if (!ok) return std::nullopt;
    if (args[i] == QLatin1String("--port") && value >= 1 && value <= 255) {
      options.port = value;
    } else if (args[i] == QLatin1String("--idle-seconds") && value >= 1 &&
               value <= kMaxIdleSeconds) {
      options.idleSeconds = value;
    } else {
      return std::nullopt;
    }
    ++i;
  }
  if (options.port == 0) return std::nullopt;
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
  const QtTranslator translator(paths.AppDir, QLocale::system());
  const UserTexts texts(translator, box);
  TOperator op;
  TDM dm(paths, texts, option, op);
  if (!dm.DataModuleCreate()) return kFailure;

  // Declared so that whatever the driver posts to outlives the driver's thread.
  QTimer idle;
  MeterMessages messages(idle);
  QtMeterNotifier notifier(&messages);
  CHBMeter meter(std::make_unique<QtSerialComm>(paths.DataRoot), paths.UserDir + "CHOLRaw.txt");
  ConsoleView view;
  DownloadSession session(meter, notifier, dm, texts, option, reloadSettings, view);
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
                 ". They are kept in the raw log " + meter.RawLogPath() + ".",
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
  const auto options = ParseOptions(QCoreApplication::arguments());
  if (!options) {
    std::cerr << "usage: tesselctl download --port N (1-255) [--idle-seconds S (1-86400)]"
              << std::endl;
    return kUsage;
  }
  try {
    return Download(*options);
  } catch (const std::exception& error) {
    std::cerr << "tesselctl: " << error.what() << std::endl;
    return kFailure;
  }
}
