// Import speed: queued meter records into the result set and the database, and the display texts.
//
//   import_bench [records] [rows]     (defaults 10000 and 100000)

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "CpuLoad.h"
#include "download/RecordImport.h"
#include "store/DisplayTexts.h"
#include "store/ResultSet.h"
#include "store/Schema.h"
#include "store/Sqlite.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace tessel;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// Only the ID changes with i. TRIG carries a > sign and LDL is NA, so every record also takes the
// import through readings that are not plain numbers.
TMeterRecord Record(int i) {
  return {"D-M-Y",
          "2026-03-05",
          "10:02 AM",
          "ID: LP-" + std::to_string(i),
          "CHOL: 5.17 mmol/L",
          "HDL: 1.32 mmol/L",
          "TRIG: >5.00 mmol/L",
          "CHOL/HDL: 3.9",
          "LDL: NA",
          "CHD: 2.1"};
}

}  // namespace

int main(int argc, char* argv[]) {
  const int records = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int rows = argc > 2 ? std::atoi(argv[2]) : 100000;
  const auto root = std::filesystem::temp_directory_path() / "import_bench";
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);

  Database db((root / "CHOLdata1.dat").string(), "Rk4Tq8Wz2Pm", true);
  CreateSchema(db);
  ResultSet results("qryCheckDataEntry", ResultLogTable(), "Select * from Result_Log");
  const ResultDisplay display(results.Layout());
  // The callback holds display by reference, so display must stay in scope while Open, the import
  // or Requery can still fill rows.
  results.SetCalculatedFields(DisplayFields(), [&display](const std::vector<FieldValue>& stored,
                                                          std::vector<FieldValue>& texts) {
    display.Compute(stored, texts, '.');
  });
  results.Open(db);

  ImportCounters counters;
  // Both passes import into the same open result set and share the counters, so the loaded pass
  // starts on top of whatever the quiet one stored.
  for (const bool loaded : {false, true}) {
    TMeterRecordQuery queue;
    for (int i = 0; i < records; ++i)
      queue.Push(Record(i));
    // Built after the queue is filled and before the clock starts, so neither filling nor forking
    // is timed. It goes out of scope with the pass, which kills its children before the display
    // texts are measured.
    const CpuLoad load(loaded);
    rusage before{};
    // ru_maxrss is the highest resident size the process has ever had, in KiB on Linux. It never
    // falls, so the second pass's "before" is at least the first pass's peak.
    getrusage(RUSAGE_SELF, &before);
    const auto start = Clock::now();
    ImportRecords(queue, {results, counters, [](const std::string&) {}});
    const double importSeconds = Seconds(start);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    std::printf(
        "import of %d queued records in one call, %s: %.3f s (%.0f records/s), peak memory "
        "%.1f MB (%.1f MB before)\n",
        records, loaded ? "every core loaded" : "quiet", importSeconds, records / importSeconds,
        after.ru_maxrss / 1024.0, before.ru_maxrss / 1024.0);
  }

  // Display texts: re-reading a table of rows computes every row's six texts.
  {
    // These rows bypass results, which picks them up at Requery. One transaction spares SQLite a
    // commit per row.
    Transaction transaction(db);
    Statement insert(db,
                     "INSERT INTO Result_Log (fPatientID, fDate, fDateTime_String, fCHOL_v, "
                     "fCHOL_Unit, fHDL_v, fHDL_Unit, fTRIG_v, fTRIG_Flag, fTRIG_Unit, fCHOL_HDL_v, "
                     "fLDL_Flag) VALUES (0, '2026-03-05 10:02:00.000', 'D-M-Y', 198.5, 'mg/dL', "
                     "1.32, 'mmol/L', 5, '>', 'mmol/L', 4.25, 'NA')");
    for (int i = 0; i < rows; ++i) {
      insert.Reset();
      insert.Step();
    }
    transaction.Commit();
  }
  // The same query without calculated fields gives the time to subtract: 0.50 s with texts and
  // 0.30 s without would leave 0.20 s for the texts. Imported rows are read too, hence
  // RecordCount() in the rate instead of rows.
  ResultSet plain("plain", ResultLogTable(), "Select * from Result_Log");
  auto start = Clock::now();
  plain.Open(db);
  const double readSeconds = Seconds(start);
  start = Clock::now();
  results.Requery();
  const double withTexts = Seconds(start);
  std::printf("display texts for %d rows: %.3f s (%.0f rows/s); reading the rows alone %.3f s\n",
              results.RecordCount(), withTexts - readSeconds,
              results.RecordCount() / (withTexts - readSeconds), readSeconds);
  std::filesystem::remove_all(root);
  return 0;
}
