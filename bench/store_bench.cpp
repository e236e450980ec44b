// Result store speed: one batch of appended rows, a re-query, and connecting to a full database.
//
//   store_bench [rows]     (default 100000)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "shell/AppPaths.h"
#include "shell/Translation.h"
#include "store/DataModule.h"
#include "store/Schema.h"
#include "store/Sqlite.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

class NoTranslation : public tessel::Translator {
 public:
  std::string Translate(const std::string&) const override { return {}; }
};

class PrintingBox : public tessel::MessageBox {
 public:
  tessel::BoxAnswer Show(const std::string& text, const std::string&, tessel::BoxIcon,
                         tessel::BoxButtons) override {
    std::fprintf(stderr, "message: %s\n", text.c_str());
    return tessel::BoxAnswer::Ok;
  }
};

}  // namespace

int main(int argc, char* argv[]) {
  using namespace tessel;
  const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
  const auto root = std::filesystem::temp_directory_path() / "store_bench";
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root / "VEXADATA" / "Data");
  const AppPaths paths = ComputeAppPaths((root / "TesselHB").string(), PathStyle::Posix);
  {
    Database db((root / "VEXADATA" / "Data" / "CHOLdata1.dat").string(), "Rk4Tq8Wz2Pm", true);
    CreateSchema(db);
  }
  NoTranslation translator;
  PrintingBox box;
  const UserTexts texts(translator, box);
  TGlobalOption option;
  TOperator op;

  {
    TDM dm(paths, texts, option, op);
    if (!dm.DataModuleCreate()) return 1;
    ResultSet& results = dm.qryCheckDataEntry;
    auto start = Clock::now();
    for (int i = 0; i < rows; ++i) {
      results.Append();
      results.SetValue("fMeterID", std::string("LP-000123"));
      results.SetValue("fPatientID", std::int64_t{i % 2 == 0 ? 0 : -1000});
      results.SetValue("fDate", 46086.5 + i / 1440.0);
      results.SetValue("fTime", 46086.5 + i / 1440.0);
      results.SetValue("fDateTime", 46086.5);
      results.SetValue("fTime_String", std::string("09:41"));
      for (const char* analyte : {"CHOL", "HDL", "TRIG", "CHOL_HDL", "LDL"}) {
        const std::string name = std::string("f") + analyte;
        results.SetValue(name + "_s", std::string(analyte) + ": 5.17 mmol/L");
        results.SetValue(name + "_v", 5.17);
        results.SetValue(name + "_Unit", std::string(" mmol/L"));
        results.SetValue(name + "_Flag", std::string());
      }
      results.Post();
    }
    const double appendSeconds = Seconds(start);
    start = Clock::now();
    results.UpdateBatch();
    const double writeSeconds = Seconds(start);
    std::printf("append %d rows: %.3f s; write them in one batch: %.3f s (%.0f rows/s)\n", rows,
                appendSeconds, writeSeconds, rows / writeSeconds);

    start = Clock::now();
    results.Requery();
    std::printf("re-query of a %d-row table: %.3f s (%d rows of patient 0 in the snapshot)\n", rows,
                Seconds(start), results.RecordCount());
  }

  const auto start = Clock::now();
  TDM dm(paths, texts, option, op);
  const bool ok = dm.DataModuleCreate();
  std::printf(
      "data module start-up (debug log, database, three queries, settings) with %d rows: "
      "%.3f s%s\n",
      rows, Seconds(start), ok ? "" : " (failed)");
  std::filesystem::remove_all(root);
  return 0;
}
