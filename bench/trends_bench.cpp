// The Trends page's speed: a meter with 10,000 results among 1,000,000 history rows of 500 other
// meters, in a real encrypted database. Timed from the command (the meters read, the meter's
// results read, the four charts built) to the page painted, several times; and, once, the meter
// index made on a database that has none yet, as the first opening after an update does.
//
//   QT_QPA_PLATFORM=offscreen trends_bench [history rows] [runs]     (default 1000000, 5)

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Resident.h"
#include "shell/Notice.h"
#include "shell/Translation.h"
#include "store/DatabaseFile.h"
#include "store/MeterTrend.h"
#include "store/Schema.h"
#include "store/Sqlite.h"
#include "ui/TrendsPage.h"

namespace {

using namespace tessel;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr char kMeter[] = " LPX-TREND";
constexpr int kMeterResults = 10000;

class Quiet : public Translator, public NoticeSink {
 public:
  std::string Translate(const std::string&) const override { return {}; }
  void Tell(Notice notice) override { std::fprintf(stderr, "message: %s\n", notice.text.c_str()); }
};

// Rows of many meters, and the meter's own spread among them, days apart.
void Fill(Database& db, int rows) {
  Transaction transaction(db);
  db.Execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
             std::to_string(rows) +
             ") INSERT INTO Result_Log_His (fID, fPatientID, fMeterID, fDate, fCHOL_s, fCHOL_v, "
             "fCHOL_Unit, fCHOL_Flag, fHDL_s, fHDL_v, fHDL_Unit, fHDL_Flag, fTRIG_s, fTRIG_v, "
             "fTRIG_Unit, fTRIG_Flag, fLDL_s, fLDL_v, fLDL_Unit, fLDL_Flag) SELECT i, -1000, "
             "CASE WHEN i % " +
             std::to_string(rows / kMeterResults) + " = 0 THEN '" + kMeter +
             "' ELSE ' LP-' || (i % 500) END, "
             "strftime('%Y-%m-%d %H:%M:%S.000', '2000-01-01', '+' || (i / 100) || ' hours'), "
             "'CHOL: ' || (150 + i % 90) || ' mg/dL', 150 + i % 90, ' mg/dL', '', "
             "'HDL: ' || (35 + i % 30) || ' mg/dL', 35 + i % 30, ' mg/dL', '', "
             "'TRIG: ' || (90 + i % 300) || ' mg/dL', 90 + i % 300, ' mg/dL', '', "
             "'LDL: ' || (80 + i % 100) || ' mg/dL', 80 + i % 100, ' mg/dL', '' FROM n");
  transaction.Commit();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  const fs::path root = fs::temp_directory_path() / "tessel-trends-bench";
  fs::remove_all(root);
  fs::create_directories(root);
  const std::string path = (root / "CHOLdata1.dat").string();
  CreateDatabaseFile(path, "key");
  Database db(path, "key");
  db.Execute("DROP INDEX Result_Log_His_Meter_Time");
  std::printf("filling %d history rows...\n", rows);
  Fill(db, rows);

  auto start = Clock::now();
  CreateHistoryMeterIndex(db);
  std::printf("meter index made on the filled history: %.2f s (once, at the first Trends)\n",
              std::chrono::duration<double>(Clock::now() - start).count());

  {
    MeterTrends trends(db);
    start = Clock::now();
    const auto meters = trends.Meters();
    const double listed = std::chrono::duration<double>(Clock::now() - start).count();
    start = Clock::now();
    const MeterTrend trend = trends.Read(kMeter);
    std::printf("the query alone: %zu meters listed in %.3f s, %zu results read in %.3f s\n",
                meters.size(), listed, trend.points[0].size(),
                std::chrono::duration<double>(Clock::now() - start).count());
  }
  Quiet quiet;
  const UserTexts texts(quiet);
  std::vector<double> seconds;
  for (int run = 0; run < runs; ++run) {
    TrendsPage page(texts, quiet, TrendBands{});
    page.resize(1036, 499);  // as in the window
    page.show();
    QApplication::processEvents();
    const long before = ResidentKiB();
    start = Clock::now();
    page.Load(db);
    const double built = std::chrono::duration<double>(Clock::now() - start).count();
    page.grab();  // painted
    seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    std::printf("  run %d: %.3f s for %s (read and built %.3f s), resident +%.1f MB\n", run + 1,
                seconds.back(), page.Meter().c_str(), built, (ResidentKiB() - before) / 1024.0);
  }
  std::printf("Trends of a meter with %d results among %d rows: median %.3f s\n", kMeterResults,
              rows, Median(seconds));
  fs::remove_all(root);
  return 0;
}
