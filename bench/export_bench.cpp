// Export speed through the window's exports: the result query of a real database with rows in
// every column, walked by the same export object the window runs, and the whole command a user
// runs, `tesselctl export`, from its start to its file (a copy of tesselctl beside the database).
// For a workbook, saved from the template beside openpyxl filling the same template with the same
// texts, the runs alternating; for CSV, beside the sqlcipher shell writing the stored columns the
// visible ones are made of, from the same file.
//
//   export_bench [rows] [runs] [xlsx|csv|fhir] [meters] [results|history]
//       (default 10000 rows, 3 runs, xlsx, each row from a meter of its own, the result table;
//       history: the same rows in the history, exported in its order)
//
// Each of our runs is a process of its own, so its peak memory is its own: reported as the
// growth over the result query held in memory before the export starts.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Resident.h"
#include "export/Exporter.h"
#include "shell/AppPaths.h"
#include "shell/Notice.h"
#include "shell/Settings.h"
#include "shell/Translation.h"
#include "store/DataModule.h"
#include "store/DatabaseFile.h"
#include "store/Schema.h"
#include "store/Sqlite.h"

namespace {

using namespace tessel;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr char kKey[] = "Rk4Tq8Wz2Pm";

class Quiet : public Translator, public NoticeSink {
 public:
  std::string Translate(const std::string&) const override { return {}; }
  void Tell(Notice notice) override { std::fprintf(stderr, "message: %s\n", notice.text.c_str()); }
};

class FixedName : public SaveDialog {
 public:
  explicit FixedName(std::string path) : path_(std::move(path)) {}
  std::optional<std::string> Execute(const SaveDialogSetup&) override { return path_; }

 private:
  std::string path_;
};

// Replaces an earlier run's file, and says what is not the export's success.
class NoView : public ExportView {
 public:
  void ShowBusy(bool) override {}
  void ShowCurrentRow(int) override {}
  Overwrite AskOverwrite(const std::string&) override { return Overwrite::Yes; }
  void Tell(Notice notice) override {
    if (notice.text.find("finished!") == std::string::npos)
      std::fprintf(stderr, "message: %s\n", notice.text.c_str());
  }
};

// meters: how many meters the rows come from; a FHIR bundle names each in a Device. history: the
// rows are in the history too.
void Fill(const std::string& dbPath, int rows, int meters, bool history) {
  Database db(dbPath, kKey);
  Transaction transaction(db);
  Statement insert(db,
                   "INSERT INTO Result_Log (fPatientID, fMeterType, fMeterID, fDateTime_String, "
                   "fDateTime, fDate, fTime, fTime_String, fCHOL_s, fCHOL_v, fCHOL_Unit, "
                   "fCHOL_Flag, fHDL_s, fHDL_v, fHDL_Unit, fHDL_Flag, fTRIG_s, fTRIG_v, "
                   "fTRIG_Unit, fTRIG_Flag, fCHOL_HDL_s, fCHOL_HDL_v, fCHOL_HDL_Unit, "
                   "fCHOL_HDL_Flag, fLDL_s, fLDL_v, fLDL_Unit, fLDL_Flag, fCHD_s, fCHD_v) VALUES "
                   "(-1000, 1, ?, 'D-M-Y', '2026-03-05 09:41:00.000', '2026-03-05 09:41:00.000', "
                   "'2026-03-05 09:41:00.000', '09:41', 'CHOL: 5.17 mmol/L', 5.17, ' mmol/L', '', "
                   "'HDL: 1.32 mmol/L', 1.32, ' mmol/L', '', 'TRIG: 1.45 mmol/L', 1.45, "
                   "' mmol/L', '', 'CHOL/HDL: 3.9', 3.9, '', '', 'LDL: 3.19 mmol/L', 3.19, "
                   "' mmol/L', '', ' 2.1', 2.1)");
  for (int i = 0; i < rows; ++i) {
    insert.Reset();
    insert.Bind(1, " LP-" + std::to_string(i % meters));
    insert.Step();
  }
  if (history) {
    db.Execute("INSERT INTO Result_Log_His (" + HistoryColumns() + ") SELECT " + HistoryColumns() +
               " FROM Result_Log");
  }
  transaction.Commit();
}

struct Figures {
  double seconds = 0;
  long peakGrowthKiB = 0;
  long peakKiB = 0;  // the whole process's
};

// In a child process: the window's start-up reading of the result query, then the export.
Figures OursInAChild(const fs::path& root, const std::string& out, const std::string& format,
                     bool history) {
  int report[2];
  if (::pipe(report) != 0) std::exit(1);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    Quiet quiet;
    const UserTexts texts(quiet);
    const AppPaths paths = ComputeAppPaths((root / "TesselHB").string(), PathStyle::Posix);
    TGlobalOption option;
    LoadAppSettings(paths.AppDir, option);
    TOperator op;
    TDM dm(paths, texts, quiet, option, op);
    if (!dm.DataModuleCreate()) ::_exit(1);
    FixedName dialog(out);
    NoView view;
    Exporter exporter(texts, dm.Log(), std::string(APP_DIR) + "/data/template.xlsx",
                      ResultColumns::Make(texts), {}, dialog, view);
    if (history) dm.ReadHistory();
    const long before = ResidentKiB();
    const auto start = Clock::now();
    exporter.Run(format == "xlsx"  ? ExportFormat::Workbook
                 : format == "csv" ? ExportFormat::Csv
                                   : ExportFormat::Fhir,
                 history ? static_cast<GridRows&>(dm.qryCheckDataEntryHis) : dm.qryCheckDataEntry,
                 false);
    Figures figures{std::chrono::duration<double>(Clock::now() - start).count(), 0};
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    figures.peakGrowthKiB = usage.ru_maxrss - before;
    figures.peakKiB = usage.ru_maxrss;
    if (::write(report[1], &figures, sizeof figures) != sizeof figures) ::_exit(1);
    ::_exit(0);
  }
  ::close(report[1]);
  Figures figures;
  const bool read = ::read(report[0], &figures, sizeof figures) == sizeof figures;
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!read || status != 0) {
    std::fprintf(stderr, "our export failed\n");
    std::exit(1);
  }
  return figures;
}

// The whole command, start to file, in a process of its own: its time and its peak memory.
Figures WholeCommand(const fs::path& root, const std::string& out, const std::string& format,
                     bool history) {
  const std::string program = (root / "tesselctl").string();
  const auto start = Clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDERR_FILENO);
    ::execl(program.c_str(), program.c_str(), "export", "--format", format.c_str(), "--output",
            out.c_str(), history ? "--history" : static_cast<char*>(nullptr),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "tesselctl export failed\n");
    std::exit(1);
  }
  return {std::chrono::duration<double>(Clock::now() - start).count(), 0, usage.ru_maxrss};
}

Figures Openpyxl(const std::string& out, int rows) {
  const std::string command = std::string("/usr/bin/python3 ") + BENCH_DIR +
                              "/export_openpyxl.py '" + APP_DIR + "/data/template.xlsx' '" + out +
                              "' " + std::to_string(rows);
  FILE* pipe = ::popen(command.c_str(), "r");
  Figures figures;
  if (!pipe || std::fscanf(pipe, "%lf %ld", &figures.seconds, &figures.peakGrowthKiB) != 2) {
    std::fprintf(stderr, "openpyxl did not run: %s\n", command.c_str());
    std::exit(1);
  }
  ::pclose(pipe);
  return figures;
}

// The floor of a CSV export: the sqlcipher shell writing, from the same file, the stored columns
// the visible ones are made of.
Figures ShellCsv(const std::string& dbPath, const std::string& out, bool history) {
  const std::string command =
      std::string("sqlcipher -batch -csv -cmd \"PRAGMA key='") + kKey +
      "'\" -cmd 'PRAGMA cipher_page_size = 4096' '" + dbPath +
      "' 'SELECT fMeterID, fDateTime, fDateTime_String, fTime_String, fCHOL_v, fCHOL_Unit, "
      "fHDL_v, fHDL_Unit, fTRIG_v, fTRIG_Unit, fCHOL_HDL_v, fLDL_v, fLDL_Unit, fCHD_s, "
      "fPatientID FROM " +
      (history ? std::string("Result_Log_His ORDER BY fDate DESC, rowid DESC") : "Result_Log") +
      "' > '" + out + "'";
  const auto start = Clock::now();
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "the sqlcipher shell failed: %s\n", command.c_str());
    std::exit(1);
  }
  return {std::chrono::duration<double>(Clock::now() - start).count(), 0, 0};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  const std::string format = argc > 3 ? argv[3] : "xlsx";
  const int meters = argc > 4 ? std::atoi(argv[4]) : rows;
  const std::string source = argc > 5 ? argv[5] : "results";
  const bool history = source == "history";
  if ((format != "xlsx" && format != "csv" && format != "fhir") ||
      (!history && source != "results")) {
    std::fprintf(stderr,
                 "usage: export_bench [rows] [runs] [xlsx|csv|fhir] [meters] [results|history]\n");
    return 2;
  }
  const fs::path root = fs::temp_directory_path() / "tessel-export-bench";
  fs::remove_all(root);
  fs::create_directories(root / "VEXADATA" / "Data");
  std::ofstream(root / "PORTABLE").flush();
  const std::string dbPath = (root / "VEXADATA" / "Data" / "CHOLdata1.dat").string();
  CreateDatabaseFile(dbPath, kKey);
  Fill(dbPath, rows, std::max(meters, 1), history);
  const std::string ours =
      (root / ("ours." + std::string(format == "fhir" ? "json" : format))).string();
  const std::string theirs = (root / "openpyxl.xlsx").string();
  const std::string whole = ours + ".whole";
  // A portable program folder: tesselctl finds the database and the template beside itself.
  fs::copy_file(std::string(APP_DIR) + "/tesselctl", root / "tesselctl");
  fs::create_directories(root / "data");
  fs::copy_file(std::string(APP_DIR) + "/data/template.xlsx", root / "data" / "template.xlsx");

  std::printf("%d rows of the %s through the export as %s, %d runs\n", rows, source.c_str(),
              format.c_str(), runs);
  std::vector<double> oursSeconds, wholeSeconds, theirSeconds, shellSeconds;
  // openpyxl holds every cell as an object: past this it takes minutes and gigabytes.
  const bool withOpenpyxl = format == "xlsx" && rows <= 200000;
  const bool withShell = format != "fhir";
  for (int run = 0; run < runs; ++run) {
    fs::remove(ours);  // no overwrite question
    const Figures a = OursInAChild(root, ours, format, history);
    oursSeconds.push_back(a.seconds);
    std::printf("  run %d: ours %.3f s (peak %.1f MB, +%.1f MB over the opened program, %ld bytes)",
                run + 1, a.seconds, a.peakKiB / 1024.0, a.peakGrowthKiB / 1024.0,
                static_cast<long>(fs::file_size(ours)));
    const Figures w = WholeCommand(root, whole, format, history);
    wholeSeconds.push_back(w.seconds);
    std::printf("   tesselctl export %.3f s (peak %.1f MB)", w.seconds, w.peakKiB / 1024.0);
    if (withOpenpyxl) {
      const Figures b = Openpyxl(theirs, rows);
      theirSeconds.push_back(b.seconds);
      std::printf("   openpyxl %.3f s (peak %.1f MB)", b.seconds, b.peakGrowthKiB / 1024.0);
    }
    if (withShell) {
      const Figures s = ShellCsv(dbPath, (root / "shell.csv").string(), history);
      shellSeconds.push_back(s.seconds);
      std::printf("   sqlcipher shell CSV %.3f s", s.seconds);
    }
    std::printf("\n");
  }
  std::printf("  median: ours %.3f s, tesselctl export %.3f s", Median(oursSeconds),
              Median(wholeSeconds));
  if (withOpenpyxl) {
    // Like with like: both are whole processes, from their start to their file.
    std::printf(", openpyxl %.3f s: the whole command %.1fx faster", Median(theirSeconds),
                Median(theirSeconds) / Median(wholeSeconds));
  }
  if (withShell) {
    std::printf(", sqlcipher shell CSV %.3f s: the whole command %.2fx the shell's time",
                Median(shellSeconds), Median(wholeSeconds) / Median(shellSeconds));
  }
  std::printf("\n");
  fs::remove_all(root);
  return 0;
}
