// The download pipeline without a window, for scripts and for trying a meter:
//
//   tesselctl download --port N [--idle-seconds S]
//
// Does what Start does in the program (same program folder, settings, lock, database; the result
// table is emptied), listens until the first transfer is done, imports it and prints the rows as
// tab-separated text in the grid's columns. Exits 0 on success; otherwise prints one line saying
// why and exits 1 (failure), 2 (usage) or 3 (no transfer within S seconds, 60 by default).

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <exception>
#include <iostream>
#include <optional>
#include <string>

#include "download/RecordImport.h"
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
    } else if (args[i] == QLatin1String("--idle-seconds") && value >= 1) {
      options.idleSeconds = value;
    } else {
      return std::nullopt;
    }
    ++i;
  }
  if (options.port == 0) return std::nullopt;
  return options;
}

// Answers the meter's messages as the main window does: imports records, and ends the run when
// the transfer is done.
class Listener : public QObject {
 public:
  Listener(CHBMeter& meter, const ImportContext& context, QTimer& idle)
      : meter_(meter), context_(context), idle_(idle) {}

  bool TransferDone() const { return done_; }
  bool Failed() const { return failed_; }

 protected:
  void customEvent(QEvent* event) override {
    if (event->type() != MeterEvent::EventType()) return;
    const auto* message = static_cast<const MeterEvent*>(event);
    if (message->Message() == WM_METER_RECORDS) {
      try {
        ImportRecords(meter_.RecordQueue(), context_);
      } catch (const std::exception& error) {
        context_.box.Show(error.what(), "Error", BoxIcon::Error, BoxButtons::Ok);
        failed_ = true;
        QCoreApplication::quit();
      }
    } else if (message->Message() == WM_METER_TRANSFER) {
      context_.counters.TransferCount = 0;
      if (message->WParam() == 0) {
        idle_.stop();
      } else {
        done_ = true;
        QCoreApplication::quit();
      }
    }
  }

 private:
  CHBMeter& meter_;
  const ImportContext& context_;
  QTimer& idle_;
  bool done_ = false;
  bool failed_ = false;
};

int Download(const Options& options) {
  const std::string exeFile = QCoreApplication::applicationFilePath().toStdString();
  ConsoleBox box;
  if (DatabaseLockExists(LockFilePath(ComputeAppPaths(exeFile, NativePathStyle())))) {
    box.Show("The program is being run by another user, please check it!", "warning",
             BoxIcon::Error, BoxButtons::Ok);
    return kFailure;
  }
  TGlobalOption option;
  const AppPaths paths = InitAppPaths(exeFile, option, box);
  const QtTranslator translator(paths.AppDir, QLocale::system());
  const UserTexts texts(translator, box);
  TOperator op;
  TDM dm(paths, texts, option, op);
  if (!dm.DataModuleCreate()) return kFailure;

  ImportCounters counters;
  QTimer idle;
  const ImportContext context{dm.qryCheckDataEntry, counters, box, dm.Log(),
                              [](const std::string& status) { std::cerr << status << std::endl; }};
  auto comm = std::make_unique<QtSerialComm>(paths.DataRoot);
  QtSerialComm& port = *comm;
  CHBMeter meter(std::move(comm), paths.AppDir + "CHOLRaw.txt");
  Listener listener(meter, context, idle);
  QtMeterNotifier notifier(&listener);
  meter.SetCommParams(static_cast<std::uint8_t>(options.port), 9600, TParity::None, TByteSize::_8,
                      TStopBits::_1);
  meter.SetOwnerHandle(&notifier);
  meter.SetActive(true);
  if (!port.PortOpen()) {
    box.Show("Cannot listen on " + port.CommName() + ": " + port.PortOpenError() + " (" +
                 port.SystemError() + ")",
             "Error", BoxIcon::Error, BoxButtons::Ok);
    return kFailure;
  }
  // Start begins every download with an empty result table.
  dm.ExecuteUpdate("Delete From result_Log");
  dm.qryCheckDataEntry.Requery();
  context.setStatus("Listening COM " + std::to_string(options.port));

  idle.setSingleShot(true);
  QObject::connect(&idle, &QTimer::timeout, &QCoreApplication::quit);
  idle.start(options.idleSeconds * 1000);
  QCoreApplication::exec();
  meter.SetActive(false);
  if (listener.Failed()) return kFailure;
  if (!listener.TransferDone()) {
    box.Show("No transfer within " + std::to_string(options.idleSeconds) + " seconds.", "Error",
             BoxIcon::Error, BoxButtons::Ok);
    return kNoTransfer;
  }

  const ResultSet& rows = dm.qryCheckDataEntry;
  std::cout << "ID\tDate\tTime\tCHOL\tHDL\tTRIG\tLDL\tCHOL/HDL\tCHD\n";
  for (int row = 0; row < rows.RecordCount(); ++row) {
    const char* columns[] = {"fMeterID",  "fDate_cal", "fTime_String", "fChol_cal", "fHdl_cal",
                             "fTrig_Cal", "fLdl_Cal",  "fCholDivHdl",  "fCHD_s"};
    for (std::size_t c = 0; c < std::size(columns); ++c) {
      std::cout << (c ? "\t" : "") << rows.DisplayText(row, columns[c]);
    }
    std::cout << "\n";
  }
  std::cout.flush();
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  const auto options = ParseOptions(QCoreApplication::arguments());
  if (!options) {
    std::cerr << "usage: tesselctl download --port N [--idle-seconds S]" << std::endl;
    return kUsage;
  }
  try {
    return Download(*options);
  } catch (const std::exception& error) {
    std::cerr << "tesselctl: " << error.what() << std::endl;
    return kFailure;
  }
}
