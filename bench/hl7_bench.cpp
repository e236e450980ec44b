// How fast results reach an HL7 receiver: a backlog of N results of one patient (10,000 by
// default) drained through the background link over TLS, a download's commit timed while it
// drains, then single results timed from their commit to their acknowledgement.
//
//   hl7_bench HOST PORT CA_FILE [ROWS]
//
// The receiver listens at HOST:PORT with a certificate CA_FILE's authority signed for HOST, such
// as tests/ehr/node_receiver.js (docs/developer.md, "Running the benchmarks", says how to start
// one).

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "EhrBench.h"
#include "Resident.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using namespace tessel;
using namespace bench;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: hl7_bench HOST PORT CA_FILE [ROWS]\n");
    return 2;
  }
  const int rows = argc > 4 ? std::stoi(argv[4]) : 10000;
  const fs::path dir = fs::temp_directory_path() / ("hl7_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / "CHOLdata1.dat").string();
  const std::int64_t patient = MakeBacklog(path, rows);
  THl7Option setting;
  setting.Host = argv[1];
  setting.Port = std::stoi(argv[2]);
  setting.CAFile = argv[3];
  Watched watched;
  const long before = ResidentKiB();
  const auto start = Clock::now();
  double commit = 0;
  {
    EhrLink link(path, kKey, Hl7DestinationOf(setting, "bench"),
                 [&](const EhrState& s) { watched.Tell(s); });
    // A download of three results while the backlog drains: its commit, as the window's.
    std::this_thread::sleep_for(1s);
    {
      Database download(path, kKey);
      const auto begun = Clock::now();
      AddRows(download, 3);
      commit = std::chrono::duration<double>(Clock::now() - begun).count();
    }
    if (!watched.AllDelivered()) {
      std::fprintf(stderr, "the backlog was not delivered: %s\n", watched.State().reason.c_str());
      return 1;
    }
    const double drained = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("backlog of %d results over TLS: %.2f s, %.0f results/s\n", rows, drained,
                rows / drained);
    std::printf("a download's commit while it drained: %.1f ms\n", commit * 1000);
    std::printf("resident memory: %ld KiB before, %ld KiB after the backlog\n", before,
                ResidentKiB());

    // Single results: from the commit of the patient's assignment to its acknowledgement.
    std::vector<double> latencies;
    Database desk(path, kKey);
    for (int i = 0; i < 100; ++i) {
      AddRows(desk, 1);
      const auto committed = Clock::now();
      watched.Expect();
      PatientAssignments(desk, {"bench", "bench"}).Assign(RowsWithoutPatient(desk), patient);
      link.Wake();
      if (!watched.AllDelivered()) return 1;
      latencies.push_back(std::chrono::duration<double>(Clock::now() - committed).count());
    }
    std::sort(latencies.begin(), latencies.end());
    std::printf("commit to acknowledgement, 100 single results: median %.0f ms, p95 %.0f ms\n",
                latencies[50] * 1000, latencies[95] * 1000);
  }
  fs::remove_all(dir);
  return 0;
}
