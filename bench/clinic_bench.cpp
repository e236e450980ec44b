// How fast a workstation sends its rows to a clinic store: a local file of N rows (100,000 by
// default) sent by COPY to the store straight over its Unix socket, then again through a proxy that
// holds every piece 1 ms in each direction, as a network link does.
//
//   clinic_bench SOCKET_DIR [ROWS]
//
// SOCKET_DIR holds the socket of a running cluster where the user postgres may log in without a
// password, such as one started by tests/clinic/cluster.sh.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "clinic/ClinicOutbox.h"
#include "clinic/ClinicSchema.h"
#include "clinic/Postgres.h"
#include "store/DatabaseFile.h"
#include "store/Outbox.h"
#include "store/Sqlite.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr char kKey[] = "Rk4Tq8Wz2Pm";

int Listen(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 8) != 0) {
    std::perror("proxy");
    std::exit(1);
  }
  return fd;
}

int Connect(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    std::perror("proxy");
    std::exit(1);
  }
  return fd;
}

// Forwards from one socket to another, each piece written 1 ms after it was read: a delay line
// that keeps reading meanwhile, as a link with a 1 ms one-way latency does.
void DelayLine(int from, int to) {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<std::pair<Clock::time_point, std::string>> pieces;
  bool ended = false;
  std::thread writer([&] {
    while (true) {
      std::unique_lock lock(mutex);
      ready.wait(lock, [&] { return ended || !pieces.empty(); });
      if (pieces.empty()) break;
      auto [due, data] = std::move(pieces.front());
      pieces.pop_front();
      lock.unlock();
      std::this_thread::sleep_until(due);
      for (std::size_t at = 0; at < data.size();) {
        const ssize_t put = ::write(to, data.data() + at, data.size() - at);
        if (put <= 0) return;
        at += static_cast<std::size_t>(put);
      }
    }
    ::shutdown(to, SHUT_WR);
  });
  char buffer[1 << 16];
  for (ssize_t got; (got = ::read(from, buffer, sizeof buffer)) > 0;) {
    std::lock_guard lock(mutex);
    pieces.emplace_back(Clock::now() + 1ms, std::string(buffer, static_cast<std::size_t>(got)));
    ready.notify_one();
  }
  {
    std::lock_guard lock(mutex);
    ended = true;
  }
  ready.notify_one();
  writer.join();
}

// A socket folder whose connections reach the server's socket through delay lines.
void StartProxy(const std::string& proxyDir, const std::string& serverSocket) {
  const int listener = Listen(proxyDir + "/.s.PGSQL.5432");
  std::thread([listener, serverSocket] {
    for (int client; (client = ::accept(listener, nullptr, nullptr)) >= 0;) {
      const int server = Connect(serverSocket);
      std::thread(DelayLine, client, server).detach();
      std::thread(DelayLine, server, client).detach();
    }
  }).detach();
}

void Fill(tessel::Database& local, int rows) {
  tessel::Transaction transaction(local);
  tessel::Statement insert(
      local,
      "INSERT INTO Result_Log (fPatientID, fMeterType, fMeterID, fDate, fDateTime, "
      "fDateTime_String, fTime_String, fCHOL_s, fCHOL_v, fCHOL_Unit, fHDL_s, fHDL_v, fHDL_Unit, "
      "fTRIG_s, fTRIG_v, fTRIG_Unit, fLDL_s, fLDL_v, fLDL_Unit, fCHOL_HDL_s, fCHOL_HDL_v, fCHD_s, "
      "fCHD_v) VALUES (-1000, 1, ' LP-000123', '2026-03-05 09:41:00.000', "
      "'2026-12-01 10:00:00.000', 'Y-M-D', '09:41', 'CHOL: 5.17 mmol/L', 5.17, ' mmol/L', "
      "'HDL: 1.32 mmol/L', 1.32, ' mmol/L', 'TRIG: 1.58 mmol/L', 1.58, ' mmol/L', "
      "'LDL: 3.12 mmol/L', 3.12, ' mmol/L', 'CHOL/HDL: 3.9', 3.9, ' 2.1', 2.1)");
  for (int i = 0; i < rows; ++i) {
    insert.Reset();
    insert.Step();
  }
  transaction.Commit();
}

double SendAll(const std::string& localPath, const std::string& conninfo, int rows) {
  tessel::Database local(localPath, kKey);
  tessel::ClinicOutbox outbox(local, conninfo);
  tessel::Outbox::Restart(local, tessel::OutboxKind::ClinicRows);
  tessel::PgConnection clinic(conninfo);
  const auto start = Clock::now();
  const std::int64_t sent = outbox.Send(clinic).rows;
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (sent != rows)
    std::fprintf(stderr, "sent %lld of %d rows\n", static_cast<long long>(sent), rows);
  return seconds;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: clinic_bench SOCKET_DIR [ROWS]\n");
    return 2;
  }
  const std::string socketDir = argv[1];
  const int rows = argc > 2 ? std::atoi(argv[2]) : 100000;
  const fs::path work = fs::temp_directory_path() / ("clinic_bench_" + std::to_string(::getpid()));
  fs::create_directories(work / "proxy");
  const std::string localPath = (work / "local.dat").string();
  tessel::CreateDatabaseFile(localPath, kKey);
  {
    tessel::Database local(localPath, kKey);
    Fill(local, rows);
  }
  StartProxy((work / "proxy").string(), socketDir + "/.s.PGSQL.5432");

  const std::string admin = "host=" + socketDir + " user=postgres dbname=postgres";
  for (const auto& [name, dir] : {std::pair{"local socket", socketDir},
                                  std::pair{"1 ms each way", (work / "proxy").string()}}) {
    // A workstation's role, whose rows pass the rights' checks as in a clinic.
    const std::string desk = "clinic_bench_" + std::to_string(::getpid()) + "_desk";
    std::vector<double> runs;
    for (int run = 0; run < 3; ++run) {
      // A store of its own for each run: a store's rows are never deleted, and rows deleted
      // between runs would leave their keys to be checked.
      const std::string database =
          "clinic_bench_" + std::to_string(::getpid()) + "_" + std::to_string(run);
      tessel::PgConnection(admin).Execute("CREATE DATABASE " + database);
      {
        tessel::PgConnection setUp("host=" + dir + " user=postgres dbname=" + database);
        tessel::SetUpClinicSchema(setUp);
        tessel::AddWorkstation(setUp, desk);
      }
      runs.push_back(
          SendAll(localPath, "host=" + dir + " user=" + desk + " dbname=" + database, rows));
      tessel::PgConnection(admin).Execute("DROP DATABASE " + database + " WITH (FORCE)");
    }
    std::sort(runs.begin(), runs.end());
    std::printf("%s: %d rows in %.3f s (median of 3), %.0f rows/s\n", name, rows, runs[1],
                rows / runs[1]);
    tessel::PgConnection(admin).Execute("DROP ROLE " + desk);
  }
  fs::remove_all(work);
  return 0;
}
