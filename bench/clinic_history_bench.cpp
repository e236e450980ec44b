// How fast the clinic's history opens over a large store: N rows (1,000,000 by default) of ten
// other workstations, then the first page as the window shows it, a page in the middle reached by
// a jump, the page after it, and every row read in order as an export reads them.
//
//   clinic_history_bench SOCKET_DIR [ROWS]
//
// SOCKET_DIR holds the socket of a running cluster where the user postgres may log in without a
// password, such as one started by tests/clinic/cluster.sh.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "Seconds.h"
#include "clinic/ClinicRows.h"
#include "clinic/ClinicSchema.h"
#include "clinic/Postgres.h"

using tessel::bench::Seconds;

int main(int argc, char* argv[]) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: clinic_history_bench SOCKET_DIR [ROWS]\n");
    return 2;
  }
  const std::string socketDir = argv[1];
  const int rows = argc > 2 ? std::atoi(argv[2]) : 1000000;
  const std::string admin = "host=" + socketDir + " user=postgres dbname=postgres";
  const std::string database = "clinic_history_bench_" + std::to_string(::getpid());
  tessel::PgConnection(admin).Execute("CREATE DATABASE " + database);
  {
    tessel::PgConnection owner("host=" + socketDir + " user=postgres dbname=" + database);
    tessel::SetUpClinicSchema(owner);
    const double filled = Seconds([&] {
      owner.Execute(
          "INSERT INTO clinic_results (workstation, local_file, local_id, fdate, fmeterid, "
          "fdatetime_string, ftime_string, fchol_s, fchol_v, fchol_unit, fhdl_s, fhdl_v, "
          "fhdl_unit) SELECT 'desk' || (i % 10), 'f', i, to_char(timestamp '2020-01-01' + "
          "(i % 100000) * interval '25 minutes', 'YYYY-MM-DD HH24:MI:SS.000'), ' LP-' || (i % "
          "500), 'Y-M-D', '09:41', 'CHOL: 5.17 mmol/L', '5.17', ' mmol/L', 'HDL: 1.32 mmol/L', "
          "'1.32', ' mmol/L' FROM generate_series(1, " +
          std::to_string(rows) + ") i");
      owner.Execute("VACUUM ANALYZE clinic_results");
    });
    std::printf("store filled: %d rows in %.1f s\n", rows, filled);
  }
  tessel::PgConnection reader("host=" + socketDir + " user=postgres dbname=" + database);
  tessel::ClinicRows clinic;
  const int shown = tessel::ClinicRows::kPageRows * 2;
  const auto page = [&](int first) {
    for (int row = first; row < first + shown && row < clinic.ShownCount(); ++row)
      clinic.DisplayText(row, clinic.CheckedIndex("fMeterID"));
  };
  for (int run = 0; run < 3; ++run) {
    const double first = Seconds([&] {
      clinic.Open(reader);
      page(0);
    });
    const int middle = clinic.ShownCount() / 2;
    const double jump = Seconds([&] { page(middle); });
    const double next = Seconds([&] { page(middle + shown); });
    const double end = Seconds([&] { page(clinic.ShownCount() - shown); });
    std::printf(
        "run %d: opened with its first %d rows in %.3f s; a jump to row %d %.3f s; the "
        "%d rows after it %.3f s; a jump to the end %.3f s\n",
        run + 1, shown, first, middle, jump, shown, next, end);
  }
  const double all = Seconds([&] {
    clinic.Open(reader);
    for (int row = 0; row < clinic.ShownCount(); ++row)
      clinic.Value(row, clinic.CheckedIndex("fMeterID"));
  });
  std::printf("every row in order: %d rows in %.2f s, %.0f rows/s\n", clinic.ShownCount(), all,
              clinic.ShownCount() / all);
  clinic.Close();
  tessel::PgConnection(admin).Execute("DROP DATABASE " + database + " WITH (FORCE)");
  return 0;
}
