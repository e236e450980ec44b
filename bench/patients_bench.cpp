// The patient register's speed: a search as the user types it, key by key, over a register of N
// patients (100,000 by default), and 10,000 results given to a patient at once.
//
//   patients_bench [PATIENTS]

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "PatientFill.h"
#include "store/DatabaseFile.h"
#include "store/PatientAssignments.h"
#include "store/PatientRegister.h"
#include "store/PatientSearch.h"
#include "store/Sqlite.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

constexpr char kKey[] = "Rk4Tq8Wz2Pm";

}  // namespace

int main(int argc, char* argv[]) {
  const int patients = argc > 1 ? std::atoi(argv[1]) : 100000;
  const auto work =
      std::filesystem::temp_directory_path() / ("patients_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(work);
  const std::string path = (work / "patients.dat").string();
  tessel::CreateDatabaseFile(path, kKey);
  tessel::Database db(path, kKey);
  tessel::bench::FillPatients(db, patients);
  tessel::PatientRegister registry(db);
  const auto loading = Clock::now();
  const tessel::PatientSearch search(registry);
  std::printf("%zu patients read for the search in %.0f ms\n", search.Size(),
              Milliseconds(loading));

  // What a user types, a key at a time: a name, a second word, a birth date, an identifier, and a
  // text that finds nobody (every patient is looked at).
  for (const std::string typed :
       {"schmidt", "anna schm", "1970-03", "mrn-1000", "zzzz", "s", "wei zhang"}) {
    std::vector<double> keys;
    std::size_t found = 0;
    for (std::size_t length = 1; length <= typed.size(); ++length) {
      const auto start = Clock::now();
      found = search.Find(typed.substr(0, length)).size();
      keys.push_back(Milliseconds(start));
    }
    std::printf(
        "\"%s\": %zu keys, slowest %.1f ms, median %.1f ms, %zu found at the end\n", typed.c_str(),
        keys.size(), *std::max_element(keys.begin(), keys.end()),
        [&] {
          std::vector<double> sorted = keys;
          std::sort(sorted.begin(), sorted.end());
          return sorted[sorted.size() / 2];
        }(),
        found);
  }

  constexpr int kRows = 10000;
  {
    tessel::Transaction transaction(db);
    tessel::Statement insert(db,
                             "INSERT INTO Result_Log (fPatientID, fMeterID, fDateTime, fCHOL_v) "
                             "VALUES (-1000, ' LP-000123', '2026-12-01 10:00:00.000', 5.17)");
    for (int i = 0; i < kRows; ++i) {
      insert.Reset();
      insert.Step();
    }
    transaction.Commit();
  }
  tessel::PatientAssignments assignments(db, tessel::ThisActor());
  auto start = Clock::now();
  const std::vector<std::int64_t> rows = assignments.RowsWithoutPatient("LP-000123");
  const int given = assignments.Assign(rows, 1);
  std::printf("assign --meter: %d results to a patient in %.0f ms\n", given, Milliseconds(start));
  start = Clock::now();
  const int taken = assignments.Assign(rows, std::nullopt);
  std::printf("unassign: %d results in %.0f ms\n", taken, Milliseconds(start));
  std::filesystem::remove_all(work);
  return 0;
}
