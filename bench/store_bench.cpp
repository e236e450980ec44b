// Result store speed: one batch of appended rows, and the data module's start-up with a full result
// table, its rows out of view and in view (time and resident memory per row).
//
//   store_bench [rows]     (default 100000)

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "shell/AppPaths.h"
#include "shell/Notice.h"
#include "shell/Settings.h"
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

class PrintingNotices : public tessel::NoticeSink {
 public:
  void Tell(tessel::Notice notice) override {
    std::fprintf(stderr, "message: %s\n", notice.text.c_str());
  }
};

// Resident memory now, from /proc.
double ResidentMB() {
  long pages = 0, resident = 0;
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}

// Fills the result table of a new database through the result set, as downloads do.
void FillDatabase(const tessel::AppPaths& paths, const tessel::UserTexts& texts, int rows,
                  std::int64_t patient) {
  using namespace tessel;
  TGlobalOption option;
  LoadAppSettings(paths.AppDir, option);
  TOperator op;
  PrintingNotices notices;
  TDM dm(paths, texts, notices, option, op);
  if (!dm.DataModuleCreate()) std::exit(1);
  ResultSet& results = dm.qryCheckDataEntry;
  auto start = Clock::now();
  for (int i = 0; i < rows; ++i) {
    results.Append();
    results.SetValue("fMeterID", std::string(" LP-000123"));
    results.SetValue("fPatientID", patient);
    results.SetValue("fDateTime_String", std::string("D-M-Y"));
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
    results.SetValue("fCHD_s", std::string(" 2.1"));
    results.SetValue("fCHD_v", 2.1);
    results.Post();
  }
  const double appendSeconds = Seconds(start);
  start = Clock::now();
  results.UpdateBatch();
  const double writeSeconds = Seconds(start);
  std::printf("append %d rows: %.3f s; write them in one batch: %.3f s (%.0f rows/s)\n", rows,
              appendSeconds, writeSeconds, rows / writeSeconds);
}

// Connects to the database under root in a process of its own, so that what earlier work left on
// the heap does not hide the memory the snapshot takes.
int MeasureStartUp(const std::filesystem::path& root, int rows) {
  using namespace tessel;
  NoTranslation translator;
  const UserTexts texts(translator);
  const AppPaths paths = ComputeAppPaths((root / "TesselHB").string(), PathStyle::Posix);
  TGlobalOption option;
  LoadAppSettings(paths.AppDir, option);
  TOperator op;
  const double residentBefore = ResidentMB();
  const auto start = Clock::now();
  PrintingNotices notices;
  TDM dm(paths, texts, notices, option, op);
  const bool ok = dm.DataModuleCreate();
  const double seconds = Seconds(start);
  const double resident = ResidentMB() - residentBefore;
  const int inView = dm.qryCheckDataEntry.RecordCount();
  std::printf("data module start-up with %d rows, %d in view: %.3f s%s; resident memory +%.1f MB",
              rows, inView, seconds, ok ? "" : " (failed)", resident);
  if (inView > 0) std::printf(" (%.0f bytes per row in view)", resident * 1e6 / inView);
  std::printf("\n");
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  using namespace tessel;
  if (argc == 4 && std::string(argv[1]) == "--start-up") {
    return MeasureStartUp(argv[2], std::atoi(argv[3]));
  }
  const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
  NoTranslation translator;
  const UserTexts texts(translator);

  // Patient 0 rows are not in view (the result query selects the imported patient); -1000 rows
  // are.
  for (const std::int64_t patient : {std::int64_t{0}, kSystemProvider}) {
    const auto root = std::filesystem::temp_directory_path() / "store_bench";
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "VEXADATA" / "Data");
    const AppPaths paths = ComputeAppPaths((root / "TesselHB").string(), PathStyle::Posix);
    {
      Database db((root / "VEXADATA" / "Data" / "CHOLdata1.dat").string(), "Rk4Tq8Wz2Pm", true);
      CreateSchema(db);
    }
    FillDatabase(paths, texts, rows, patient);
    std::fflush(stdout);
    const std::string command = std::filesystem::read_symlink("/proc/self/exe").string() +
                                " --start-up " + root.string() + " " + std::to_string(rows);
    if (std::system(command.c_str()) != 0) return 1;
    std::filesystem::remove_all(root);
  }
  return 0;
}
