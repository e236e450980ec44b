// Export speed: the template filled with rows of ten text cells and saved, beside openpyxl doing
// the same with the same rows.
//
//   export_bench [rows]     (default 10000)

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "export/WorkbookFiller.h"

namespace {

using Clock = std::chrono::steady_clock;

long PeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 10000;
  const std::string templatePath = std::string(APP_DIR) + "/data/template.xlsx";
  const auto folder = std::filesystem::temp_directory_path() / "tessel-export-bench";
  std::filesystem::create_directories(folder);
  const std::string ours = (folder / "ours.xlsx").string();
  const std::string theirs = (folder / "openpyxl.xlsx").string();

  const long before = PeakKiB();
  const auto start = Clock::now();
  tessel::WorkbookFiller workbook(templatePath);
  workbook.ActivateSheet("Sheet1");
  char id[16];
  for (int i = 0; i < rows; ++i) {
    std::snprintf(id, sizeof id, "LP-%06d", i);
    const std::string cells[] = {id,           "D-M-Y",      "05-03-26",   "09:41", "5.17mmol/L",
                                 "1.32mmol/L", "1.45mmol/L", "3.19mmol/L", "3.9",   "2.1"};
    int column = 1;
    for (const std::string& text : cells)
      workbook.SetCell(i + 2, column++, text);
  }
  workbook.SaveAs(ours);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const long peak = PeakKiB();

  const std::string command = std::string("/usr/bin/python3 ") + BENCH_DIR +
                              "/export_openpyxl.py '" + templatePath + "' '" + theirs + "' " +
                              std::to_string(rows);
  FILE* pipe = ::popen(command.c_str(), "r");
  double openpyxlSeconds = 0;
  long openpyxlPeak = 0;
  if (!pipe || std::fscanf(pipe, "%lf %ld", &openpyxlSeconds, &openpyxlPeak) != 2) {
    std::fprintf(stderr, "openpyxl did not run: %s\n", command.c_str());
    return 1;
  }
  ::pclose(pipe);

  std::printf("%d rows x 10 cells\n", rows);
  std::printf("  ours:     %.3f s, %ld bytes, peak RSS %.1f MB (+%.1f MB)\n", seconds,
              static_cast<long>(std::filesystem::file_size(ours)), peak / 1024.0,
              (peak - before) / 1024.0);
  std::printf("  openpyxl: %.3f s, %ld bytes, peak RSS %.1f MB\n", openpyxlSeconds,
              static_cast<long>(std::filesystem::file_size(theirs)), openpyxlPeak / 1024.0);
  std::printf("  ratio:    %.1fx faster\n", openpyxlSeconds / seconds);
  std::filesystem::remove_all(folder);
  return 0;
}
