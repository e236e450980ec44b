// The main window's speed, offscreen: start-up to the window painted with an empty database and
// with 10,000 rows in view, and the latency from the last byte of a record written to the meter's
// pseudo-terminal to its row painted in the grid.
//
//   QT_QPA_PLATFORM=offscreen window_bench [records]     (default 100; needs socat)

#include <fcntl.h>
#include <unistd.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "SocatPair.h"
#include "platform/QtTonePlayer.h"
#include "platform/UdevPortRegistry.h"
#include "shell/AppPaths.h"
#include "shell/Settings.h"
#include "shell/Translation.h"
#include "store/DataModule.h"
#include "store/DatabaseFile.h"
#include "store/Sqlite.h"
#include "ui/Fonts.h"
#include "ui/FrmMain.h"

namespace {

using namespace tessel;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

class Silent : public Translator, public MessageBox {
 public:
  std::string Translate(const std::string&) const override { return {}; }
  BoxAnswer Show(const std::string& text, const std::string&, BoxIcon, BoxButtons) override {
    std::fprintf(stderr, "message: %s\n", text.c_str());
    return BoxAnswer::Yes;
  }
};

// Counts the paints of a widget.
class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

template <typename Done>
void RunUntil(Done done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 10000)
    QApplication::processEvents(QEventLoop::AllEvents, 1);
}

std::string Record(int i) {
  return "2026-03-05 09:41\r\nID: LP-" + std::to_string(i) +
         "\r\nCHOL: 5.17 mmol/L\r\nHDL: 1.32 mmol/L\r\nTRIG: 1.45 mmol/L\r\nCHOL/HDL: 3.9\r\n"
         "LDL: 3.19 mmol/L\r\nCHD: 2.1\r\n\r\n";
}

struct Program {
  explicit Program(const fs::path& root)
      : paths(ComputeAppPaths((root / "TesselHB").string(), PathStyle::Posix)) {
    LoadAppSettings(paths.AppDir, option);
  }
  AppPaths paths;
  TGlobalOption option;
  TOperator op;
  Silent silent;
  UserTexts texts{silent, silent};
  UdevPortRegistry ports{paths.DataRoot};
  QtTonePlayer tones;
};

// Seconds from nothing to the window painted, as start-up makes it.
double StartUp(Program& program, std::unique_ptr<TDM>& dm, std::unique_ptr<TFrmMain>& window) {
  const auto start = Clock::now();
  dm = std::make_unique<TDM>(program.paths, program.texts, program.option, program.op);
  if (!dm->DataModuleCreate()) std::exit(1);
  window = std::make_unique<TFrmMain>(
      program.paths, program.option, *dm, program.texts, [] {}, program.ports, program.tones);
  auto* grid = window->findChild<QTableView*>(QStringLiteral("GridDataList"));
  PaintCounter painted;
  grid->viewport()->installEventFilter(&painted);
  window->show();
  RunUntil([&] { return painted.paints > 0; });
  grid->viewport()->removeEventFilter(&painted);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  ApplyDesignedFonts();
  const int records = argc > 1 ? std::atoi(argv[1]) : 100;
  const fs::path root = fs::temp_directory_path() / "window_bench";
  fs::remove_all(root);
  fs::create_directories(root / "VEXADATA" / "Data");
  fs::create_directories(root / "VEXADATA" / "ports");
  fs::copy(fs::path(APP_DIR) / "Image", root / "Image");
  const std::string dbPath = (root / "VEXADATA" / "Data" / "CHOLdata1.dat").string();
  CreateDatabaseFile(dbPath, "Rk4Tq8Wz2Pm");

  double empty = 0;
  {
    Program program(root);
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TFrmMain> window;
    empty = StartUp(program, dm, window);
    std::printf("start-up to the window painted, empty database: %.3f s\n", empty);
  }
  {
    Database db(dbPath, "Rk4Tq8Wz2Pm");
    Transaction transaction(db);
    Statement insert(db,
                     "INSERT INTO Result_Log (fPatientID, fMeterID, fDate, fDateTime_String, "
                     "fCHOL_v, fCHOL_Unit, fHDL_v, fHDL_Unit) VALUES (-1000, ' LP-1', "
                     "'2026-03-05 09:41:00.000', 'D-M-Y', 5.17, 'mmol/L', 1.32, 'mmol/L')");
    for (int i = 0; i < 10000; ++i) {
      insert.Reset();
      insert.Step();
    }
    transaction.Commit();
  }
  {
    Program program(root);
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TFrmMain> window;
    const double full = StartUp(program, dm, window);
    std::printf("start-up to the window painted, 10,000 rows in view: %.3f s (%.1f times empty)\n",
                full, full / empty);
    // Scrolling: every page of the 10,000 rows, each painted before the next.
    auto* grid = window->findChild<QTableView*>(QStringLiteral("GridDataList"));
    QScrollBar* bar = grid->verticalScrollBar();
    const auto start = Clock::now();
    int pages = 0;
    for (int at = bar->minimum(); at <= bar->maximum(); at += bar->pageStep(), ++pages) {
      bar->setValue(at);
      grid->viewport()->repaint();
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::printf("scrolling the 10,000 rows: %d pages painted in %.0f ms (%.2f ms a page)\n", pages,
                ms, ms / pages);
  }

  // Latency: one record at a time, from its last byte to its row painted.
  tessel::tools::SocatPair pair(SOCAT_PATH, root.string());
  fs::create_symlink(pair.A(), root / "VEXADATA" / "ports" / "COM5");
  Program program(root);
  program.option.Comm.Port = 5;
  std::unique_ptr<TDM> dm;
  std::unique_ptr<TFrmMain> window;
  StartUp(program, dm, window);
  window->Session().StartStop();
  auto* grid = window->findChild<QTableView*>(QStringLiteral("GridDataList"));
  PaintCounter painted;
  grid->viewport()->installEventFilter(&painted);
  // The first paint of the grid after the row came in.
  int paintsAtInsert = -1;
  QObject::connect(grid->model(), &QAbstractItemModel::rowsInserted,
                   [&] { paintsAtInsert = painted.paints; });
  const int meter = ::open(pair.B().c_str(), O_WRONLY | O_NOCTTY);
  std::vector<double> latencies;
  for (int i = 0; i < records; ++i) {
    const std::string bytes = Record(i);
    paintsAtInsert = -1;
    if (::write(meter, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return 1;
    const auto written = Clock::now();
    RunUntil([&] { return paintsAtInsert >= 0 && painted.paints > paintsAtInsert; });
    latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - written).count());
  }
  ::close(meter);
  std::sort(latencies.begin(), latencies.end());
  std::printf("last byte to row painted, %d records: median %.2f ms, p90 %.2f ms, max %.2f ms\n",
              records, latencies[latencies.size() / 2], latencies[latencies.size() * 9 / 10],
              latencies.back());
  window.reset();
  dm.reset();
  fs::remove_all(root);
  return 0;
}
