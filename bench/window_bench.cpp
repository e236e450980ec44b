// The main window's speed, offscreen, as a user meets it:
//  - start-up: from the process start (QApplication, fonts, translator, database, window) to the
//    result grid painted, with 1,000 rows in view and a history of 0, 100,000 and 1,000,000
//    rows, each in a database of its own; each start a process of its own, the sizes taken in
//    turn so that warming up favours none, median and p99 and resident memory;
//  - the History page over that history: its first page painted after the click, the oldest page
//    painted after the scroll bar's thumb is dragged to the bottom, the slowest of twenty jumps to
//    places spread over the history, and the memory after dragging through all of it;
//  - a live download: the last byte of a record written to the meter's pseudo-terminal to its row
//    painted, median and p99, quiet and with two processes spinning on the CPU beside it.
// With --clinic, the start-up with an empty history and the live download are measured again,
// side by side, with a clinic store named in the settings: a database of its own in the cluster
// whose socket lies in SOCKET_DIR (tests/clinic/cluster.sh starts one), reached as a
// workstation's role, to which every stored row is sent in the background.
// A row that never paints ends the bench with an error at once.
//
//   QT_QPA_PLATFORM=offscreen window_bench [--clinic SOCKET_DIR] [starts] [records]
//   (default 7, 200; needs socat)

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLibraryInfo>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "CpuLoad.h"
#include "Resident.h"
#include "SocatPair.h"
#include "clinic/ClinicSchema.h"
#include "clinic/Postgres.h"
#include "platform/QtTonePlayer.h"
#include "platform/QtTranslator.h"
#include "platform/UdevPortRegistry.h"
#include "shell/AppPaths.h"
#include "shell/Settings.h"
#include "shell/Translation.h"
#include "store/DataModule.h"
#include "store/DatabaseFile.h"
#include "store/Sqlite.h"
#include "ui/Fonts.h"
#include "ui/FrmMain.h"
#include "ui/NoticeBoxes.h"

namespace {

using namespace tessel;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr char kKey[] = "Rk4Tq8Wz2Pm";

class Silent : public MessageBox {
 public:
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

// Runs the event loop until done; a wait of more than two seconds is a fault, said at once.
template <typename Done>
void RunUntil(Done done, const char* what) {
  // Waits in the event loop as the program does between records, instead of spinning: a spinning
  // thread would lose its wake-up preference to the load and measure the bench, not the program.
  QElapsedTimer timer;
  timer.start();
  QTimer watchdog;
  watchdog.start(100);
  while (!done()) {
    if (timer.elapsed() > 2000) {
      std::fprintf(stderr, "window_bench: %s did not happen within 2 s\n", what);
      std::exit(2);
    }
    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
}

void Idle(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

void WaitForPaint(QTableView* grid, const char* what) {
  PaintCounter painted;
  grid->viewport()->installEventFilter(&painted);
  RunUntil([&] { return painted.paints > 0; }, what);
  grid->viewport()->removeEventFilter(&painted);
}

// The program's start-up, step by step as its main does it, in this process.
struct Program {
  explicit Program(const fs::path& root)
      : paths(ComputeAppPaths((root / "TesselHB").string(), PathStyle::Posix)),
        translator(paths.ShareDir, QLocale::system()),
        texts(translator),
        boxes(box, texts) {
    LoadAppSettings(paths.AppDir, option);
    QApplication::setApplicationName(QStringLiteral("TesselHB"));
    ApplyDesignedFonts();
    if (qtTexts.load(translator.Locale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
      QApplication::installTranslator(&qtTexts);
    }
    dm = std::make_unique<TDM>(paths, texts, boxes, option, op);
    if (!dm->DataModuleCreate()) std::exit(1);
    window = std::make_unique<TFrmMain>(
        paths, option, *dm, texts, boxes, [] {}, ports, tones);
    grid = window->findChild<QTableView*>(QStringLiteral("GridDataList"));
    window->show();
    window->repaint();
    WaitForPaint(grid, "the first paint of the result grid");
  }
  ~Program() {
    window.reset();
    dm.reset();
  }

  AppPaths paths;
  TGlobalOption option;
  TOperator op;
  Silent box;
  QtTranslator translator;
  QTranslator qtTexts;
  UserTexts texts;
  NoticeBoxes boxes;
  UdevPortRegistry ports{paths.DataRoot};
  QtTonePlayer tones;
  std::unique_ptr<TDM> dm;
  std::unique_ptr<TFrmMain> window;
  QTableView* grid = nullptr;
};

// Microseconds from a change of the grid to its next paint.
long PaintedAfter(QTableView* grid, const std::function<void()>& change, const char* what) {
  const auto start = Clock::now();
  change();
  WaitForPaint(grid, what);
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
}

// What a start reports besides its first paint.
struct HistoryFigures {
  long firstMicroseconds, oldestMicroseconds, slowestJumpMicroseconds, scrolledKiB, rows;
};

// A start in a process of its own; it writes its figures to fd: resident memory at first paint,
// and with history, the History page's figures.
int Child(int argc, char* argv[], const fs::path& root, bool history, int fd) {
  QApplication application(argc, argv);
  Program program(root);
  const long painted = ResidentKiB();
  if (::write(fd, &painted, sizeof painted) != sizeof painted) return 1;
  HistoryFigures figures{};
  if (history) {
    auto* page = program.window->findChild<QTableView*>(QStringLiteral("DBGridEh1"));
    figures.firstMicroseconds = PaintedAfter(
        page, [&] { program.window->findChild<QToolButton*>(QStringLiteral("btnHis"))->click(); },
        "the first paint of the History page");
    QScrollBar* bar = page->verticalScrollBar();
    figures.oldestMicroseconds = PaintedAfter(
        page, [&] { bar->setValue(bar->maximum()); }, "the oldest page painted");
    for (int jump = 0; jump < 20; ++jump) {
      const int to =
          static_cast<int>(static_cast<long long>(bar->maximum()) * (jump * 7 % 20) / 19);
      if (to == bar->value()) continue;
      figures.slowestJumpMicroseconds =
          std::max(figures.slowestJumpMicroseconds,
                   PaintedAfter(
                       page, [&] { bar->setValue(to); }, "a page jumped to painted"));
    }
    for (int step = 0; step <= 200; ++step) {
      bar->setValue(static_cast<int>(static_cast<long long>(bar->maximum()) * step / 200));
      QApplication::processEvents();
    }
    figures.scrolledKiB = ResidentKiB();
    figures.rows = page->model()->rowCount();
  }
  return ::write(fd, &figures, sizeof figures) == sizeof figures ? 0 : 1;
}

struct Start {
  double seconds;
  long residentKiB;
  HistoryFigures history;
};

Start StartOnce(const char* self, const fs::path& root, bool history) {
  int report[2];
  if (::pipe(report) != 0) std::exit(1);
  const auto start = Clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    const std::string fd = std::to_string(report[1]);
    ::execl(self, self, "--child", root.c_str(), history ? "history" : "-", fd.c_str(), nullptr);
    ::_exit(127);
  }
  ::close(report[1]);
  // The first figure is written at the first paint, the others after the History page.
  long resident = 0;
  HistoryFigures figures{};
  bool read = ::read(report[0], &resident, sizeof resident) == sizeof resident;
  const auto painted = Clock::now();
  read = read && ::read(report[0], &figures, sizeof figures) == sizeof figures;
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!read) {
    std::fprintf(stderr, "window_bench: a start failed\n");
    std::exit(2);
  }
  return {std::chrono::duration<double>(painted - start).count(), resident, figures};
}

double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(at, values.size() - 1)];
}

// Rows put aside in an order unlike their measurement dates, as several meters' downloads are.
void AddRows(const std::string& dbPath, const char* table, int rows) {
  Database db(dbPath, kKey);
  Transaction transaction(db);
  Statement insert(db, std::string("INSERT INTO ") + table +
                           " (fPatientID, fMeterType, fMeterID, fDateTime_String, fDateTime, "
                           "fDate, fTime, fTime_String, fCHOL_s, fCHOL_v, fCHOL_Unit, "
                           "fCHOL_Flag, fHDL_s, fHDL_v, fHDL_Unit, fHDL_Flag, fTRIG_s, fTRIG_v, "
                           "fTRIG_Unit, fTRIG_Flag, fCHOL_HDL_s, fCHOL_HDL_v, fCHOL_HDL_Unit, "
                           "fCHOL_HDL_Flag, fLDL_s, fLDL_v, fLDL_Unit, fLDL_Flag, fCHD_s, fCHD_v) "
                           "VALUES (-1000, 1, ?, 'D-M-Y', ?, ?, ?, '09:41', 'CHOL: 5.17 mmol/L', "
                           "5.17, ' mmol/L', '', 'HDL: 1.32 mmol/L', 1.32, ' mmol/L', '', "
                           "'TRIG: >7.35 mmol/L', 7.35, ' mmol/L', '>', 'CHOL/HDL: 3.9', 3.9, '', "
                           "'', 'LDL: 3.19 mmol/L', 3.19, ' mmol/L', '', ' 2.1', 2.1)");
  const auto when = [](int i) {
    char text[32];
    std::snprintf(text, sizeof text, "20%02d-%02d-%02d %02d:%02d:00.000", 10 + i / 400000,
                  1 + i / 30000 % 12, 1 + i / 1000 % 28, i / 60 % 24, i % 60);
    return std::string(text);
  };
  for (int i = 0; i < rows; ++i) {
    insert.Reset();
    insert.Bind(1, " LPX-2026-" + std::to_string(10000000 + i));
    insert.Bind(2, when(i));
    const std::string measured = when(static_cast<int>(i * 7919LL % rows));
    insert.Bind(3, measured);
    insert.Bind(4, measured);
    insert.Step();
  }
  transaction.Commit();
}

// A program folder whose database holds 1,000 results and a history of the size given.
fs::path MakeRoot(const fs::path& base, int historyRows) {
  const fs::path root = base / std::to_string(historyRows);
  fs::create_directories(root / "VEXADATA" / "Data");
  fs::create_directories(root / "VEXADATA" / "ports");
  for (const char* part : {"Image", "1031", "2052", "PORTABLE"})
    fs::copy(fs::path(APP_DIR) / part, root / part, fs::copy_options::recursive);
  const std::string dbPath = (root / "VEXADATA" / "Data" / "CHOLdata1.dat").string();
  CreateDatabaseFile(dbPath, kKey);
  AddRows(dbPath, "Result_Log", 1000);
  if (historyRows > 0) AddRows(dbPath, "Result_Log_His", historyRows);
  return root;
}

// Names the clinic store in a program folder's settings.
void NameClinicStore(const fs::path& root, const std::string& setting) {
  std::ofstream(root / "APP.INI", std::ios::app) << "[CLINIC]\nService=" << setting << "\n";
}

// The start-up with an empty history, without a clinic store and with one, in turn.
void ClinicStartUps(const char* self, const fs::path& base, int starts, const std::string& clinic) {
  const fs::path without = MakeRoot(base / "without", 0);
  const fs::path with = MakeRoot(base / "with", 0);
  NameClinicStore(with, clinic);
  std::vector<double> plain, named;
  for (int run = 0; run < starts; ++run) {
    plain.push_back(StartOnce(self, without, false).seconds);
    named.push_back(StartOnce(self, with, false).seconds);
  }
  std::printf(
      "start-up, empty history, side by side: without a clinic store median %.3f s, p99 %.3f s; "
      "with one median %.3f s, p99 %.3f s (%+.1f %%)\n",
      Percentile(plain, 0.5), Percentile(plain, 0.99), Percentile(named, 0.5),
      Percentile(named, 0.99), 100 * (Percentile(named, 0.5) / Percentile(plain, 0.5) - 1));
}

void StartUps(const char* self, const fs::path& base, int starts) {
  std::printf("start-up to the result grid painted (1,000 rows in view), %d starts each:\n",
              starts);
  const int sizes[] = {0, 100000, 1000000};
  std::vector<fs::path> roots;
  for (const int size : sizes)
    roots.push_back(MakeRoot(base, size));
  std::vector<std::vector<Start>> all(std::size(sizes));
  for (int run = 0; run < starts; ++run) {
    for (std::size_t size = 0; size < std::size(sizes); ++size)
      all[size].push_back(StartOnce(self, roots[size], sizes[size] > 0));
  }
  double emptyMedian = 0;
  long emptyResident = 0;
  for (std::size_t size = 0; size < std::size(sizes); ++size) {
    std::vector<double> seconds, first, oldest, jump;
    for (const Start& start : all[size]) {
      seconds.push_back(start.seconds);
      first.push_back(start.history.firstMicroseconds / 1e6);
      oldest.push_back(start.history.oldestMicroseconds / 1e6);
      jump.push_back(start.history.slowestJumpMicroseconds / 1e6);
    }
    const double median = Percentile(seconds, 0.5);
    const Start& last = all[size].back();
    if (size == 0) {
      emptyMedian = median;
      emptyResident = last.residentKiB;
    }
    std::printf(
        "  history %7d rows: median %.3f s, p99 %.3f s (%.2fx empty), resident %.1f MB "
        "(%+.1f MB)\n",
        sizes[size], median, Percentile(seconds, 0.99), median / emptyMedian,
        last.residentKiB / 1024.0, (last.residentKiB - emptyResident) / 1024.0);
    if (sizes[size] > 0) {
      std::printf(
          "    History page (%ld rows), median and p99: first page painted after the click "
          "%.3f s, %.3f s; oldest page painted after dragging to the bottom %.3f s, %.3f s; "
          "slowest of 20 jumps %.3f s, %.3f s; dragged through: resident %.1f MB\n",
          last.history.rows, Percentile(first, 0.5), Percentile(first, 0.99),
          Percentile(oldest, 0.5), Percentile(oldest, 0.99), Percentile(jump, 0.5),
          Percentile(jump, 0.99), last.history.scrolledKiB / 1024.0);
    }
  }
}

std::string Record(int i) {
  return "2026-03-05 09:41\r\nID: LPX-2026-" + std::to_string(10000000 + i) +
         "\r\nCHOL: 5.17 mmol/L\r\nHDL: 1.32 mmol/L\r\nTRIG: >7.35 mmol/L\r\nCHOL/HDL: 3.9\r\n"
         "LDL: 3.19 mmol/L\r\nCHD: 2.1\r\n\r\n";
}

// Last byte to row painted for each record, one at a time.
std::vector<double> Latencies(Program& program, const std::string& meterPath, int records) {
  QTableView* grid = program.grid;
  PaintCounter painted;
  grid->viewport()->installEventFilter(&painted);
  int paintsAtInsert = -1;
  const auto connection = QObject::connect(grid->model(), &QAbstractItemModel::rowsInserted,
                                           [&] { paintsAtInsert = painted.paints; });
  const int meter = ::open(meterPath.c_str(), O_WRONLY | O_NOCTTY);
  std::vector<double> latencies;
  for (int i = 0; i < records; ++i) {
    const std::string bytes = Record(i);
    paintsAtInsert = -1;
    if (::write(meter, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      std::exit(1);
    const auto written = Clock::now();
    RunUntil([&] { return paintsAtInsert >= 0 && painted.paints > paintsAtInsert; },
             "a record's row painted");
    latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - written).count());
    // The next record after the grid settled, as a meter's records come.
    Idle(5);
  }
  ::close(meter);
  QObject::disconnect(connection);
  grid->viewport()->removeEventFilter(&painted);
  return latencies;
}

// Last byte to row painted in a program folder, quiet and loaded.
void LiveDownload(const fs::path& root, int records, const char* what) {
  tessel::tools::SocatPair pair(SOCAT_PATH, root.string());
  fs::create_symlink(pair.A(), root / "VEXADATA" / "ports" / "COM5");
  std::ofstream(root / "APP.INI", std::ios::app) << "[COMM]\nPort=5\n";
  Program program(root);
  program.window->Session().StartStop();
  std::printf("last byte to row painted, %d records each%s:\n", records, what);
  for (const bool loaded : {false, true}) {
    const CpuLoad load(loaded);
    const std::vector<double> latencies = Latencies(program, pair.B(), records);
    std::printf("  %s: median %.2f ms, p99 %.2f ms, max %.2f ms\n",
                loaded ? "every core loaded" : "quiet            ", Percentile(latencies, 0.5),
                Percentile(latencies, 0.99), Percentile(latencies, 1.0));
  }
  program.window->Session().StartStop();
}

// A clinic store of the bench's own in the cluster at socketDir, set up by its owner; the
// setting that reaches it as a workstation.
std::string MakeClinicStore(const std::string& socketDir, const std::string& name) {
  PgConnection("host=" + socketDir + " user=postgres dbname=postgres")
      .Execute("CREATE DATABASE " + name);
  PgConnection owner("host=" + socketDir + " user=postgres dbname=" + name);
  SetUpClinicSchema(owner);
  AddWorkstation(owner, name + "_desk");
  return "host=" + socketDir + " user=" + name + "_desk dbname=" + name;
}

void DropClinicStore(const std::string& socketDir, const std::string& name) {
  PgConnection admin("host=" + socketDir + " user=postgres dbname=postgres");
  admin.Execute("DROP DATABASE " + name + " WITH (FORCE)");
  admin.Execute("DROP ROLE " + name + "_desk");
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc == 5 && std::string(argv[1]) == "--child")
    return Child(1, argv, argv[2], std::string(argv[3]) == "history", std::atoi(argv[4]));

  std::string clinicSocket;
  int first = 1;
  if (argc > 2 && std::string(argv[1]) == "--clinic") {
    clinicSocket = argv[2];
    first = 3;
  }
  const int starts = argc > first ? std::atoi(argv[first]) : 7;
  const int records = argc > first + 1 ? std::atoi(argv[first + 1]) : 200;
  const fs::path base = fs::temp_directory_path() / "window_bench";
  fs::remove_all(base);
  const std::string store = "window_bench_" + std::to_string(::getpid());
  const std::string clinic = clinicSocket.empty() ? "" : MakeClinicStore(clinicSocket, store);
  if (starts > 0) StartUps(argv[0], base, starts);
  if (starts > 0 && !clinic.empty()) ClinicStartUps(argv[0], base / "clinic", starts, clinic);

  QApplication application(argc, argv);
  LiveDownload(MakeRoot(base / "download", 0), records, "");
  if (!clinic.empty()) {
    const fs::path root = MakeRoot(base / "download-clinic", 0);
    NameClinicStore(root, clinic);
    LiveDownload(root, records, ", with a clinic store named");
    DropClinicStore(clinicSocket, store);
  }
  fs::remove_all(base);
  return 0;
}
