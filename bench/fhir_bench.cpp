// How fast results reach a FHIR server, and what the sender itself costs:
// - the sender's own time per result (building the transaction, posting it over HTTP and reading
//   the answer), against a responder in this process that answers at once with a
//   transaction-response of 201s, so that the server's own time is nil;
// - a backlog of N results of one patient (1,000 by default) drained through the background link,
//   to that responder or to a real server, the longest time without progress, and memory before
//   and after.
//
//   fhir_bench [ROWS] [BASE_URL]
//
// BASE_URL: a FHIR server without authorization, such as tests/ehr/fhir_server.js --bench
// (docs/developer.md, "Running the benchmarks", says how to start one).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "EhrBench.h"
#include "Resident.h"
#include "ehr/EhrOutbox.h"
#include "ehr/FhirCourier.h"
#include "ehr/FhirTransaction.h"
#include "shell/EventFd.h"
#include "store/Outbox.h"
#include "store/ResultRevisions.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace tessel;
using namespace bench;

// Answers every request on a loopback port at once: 200 and a transaction-response with a 201 for
// each entry the request's bundle has. One connection at a time, kept alive.
class InstantServer {
 public:
  InstantServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 4);
    socklen_t size = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~InstantServer() {
    stop_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
  }
  int Port() const { return port_; }

 private:
  void Serve() {
    while (!stop_) {
      const int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      std::string request;
      char buffer[65536];
      for (;;) {
        const std::size_t head = request.find("\r\n\r\n");
        if (head != std::string::npos) {
          const std::size_t at = request.find("Content-Length: ");
          const std::size_t length =
              at == std::string::npos ? 0 : std::stoul(request.substr(at + 16));
          if (request.size() >= head + 4 + length) {
            std::size_t entries = 0;
            for (std::size_t found = request.find("\"request\":", head); found != std::string::npos;
                 found = request.find("\"request\":", found + 1))
              ++entries;
            std::string body =
                R"({"resourceType":"Bundle","type":"transaction-response","entry":[)";
            for (std::size_t i = 0; i < entries; ++i)
              body += std::string(i ? "," : "") + R"({"response":{"status":"201 Created"}})";
            body += "]}";
            const std::string answer =
                "HTTP/1.1 200 OK\r\nContent-Type: application/fhir+json\r\nContent-Length: " +
                std::to_string(body.size()) + "\r\n\r\n" + body;
            if (::send(client, answer.data(), answer.size(), MSG_NOSIGNAL) < 0) break;
            request.erase(0, head + 4 + length);
            continue;
          }
        }
        const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        request.append(buffer, static_cast<std::size_t>(got));
      }
      ::close(client);
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const int rows = argc > 1 ? std::stoi(argv[1]) : 1000;
  const fs::path dir = fs::temp_directory_path() / ("fhir_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / "CHOLdata1.dat").string();
  MakeBacklog(path, rows);

  InstantServer instant;
  const std::string instantUrl = "http://127.0.0.1:" + std::to_string(instant.Port()) + "/fhir";
  {
    // The sender's own time: every revision built, posted and its answer read, one at a time.
    TFhirOption option;
    option.BaseURL = instantUrl;
    const EventFd never;
    FhirCourier courier(option, never.Fd());
    Database db(path, kKey);
    const std::string file = LocalFileIdentity(db);
    const std::vector<ResultRevision> revisions =
        ResultRevisions(db).After(0, std::min(rows, 1000));
    std::vector<ResultToDeliver> results;
    for (const ResultRevision& revision : revisions)
      results.push_back(*ReadResultToDeliver(db, revision, file));
    std::vector<double> build, whole;
    std::string reason;
    for (const ResultToDeliver& result : results) {
      const auto begun = Clock::now();
      const std::string bundle = FhirTransaction(result);
      const auto built = Clock::now();
      if (courier.Deliver(result, reason) != EhrCourier::Outcome::Delivered) {
        std::fprintf(stderr, "refused: %s\n", reason.c_str());
        return 1;
      }
      build.push_back(std::chrono::duration<double>(built - begun).count());
      whole.push_back(std::chrono::duration<double>(Clock::now() - built).count());
    }
    std::sort(build.begin(), build.end());
    std::sort(whole.begin(), whole.end());
    const auto at = [](const std::vector<double>& sorted, double share) {
      return sorted[static_cast<std::size_t>(share * static_cast<double>(sorted.size() - 1))] *
             1000;
    };
    std::printf("sender's time per result, %zu results, server time nil:\n", results.size());
    std::printf("  building the transaction: median %.3f ms, p95 %.3f ms\n", at(build, 0.5),
                at(build, 0.95));
    std::printf("  building, posting and reading the answer: median %.3f ms, p95 %.3f ms\n",
                at(whole, 0.5), at(whole, 0.95));
  }

  // The backlog through the link to the real server, watched from a connection of its own.
  TFhirOption option;
  option.BaseURL = argc > 2 ? argv[2] : instantUrl;
  Watched watched;
  const long before = ResidentKiB();
  const auto start = Clock::now();
  double longest = 0;
  {
    EhrLink link(path, kKey, FhirDestinationOf(option),
                 [&](const EhrState& s) { watched.Tell(s); });
    Database look(path, kKey);
    EhrOutbox outbox(look, FhirDestination(option.BaseURL));
    std::int64_t left = outbox.Waiting();
    auto progressed = Clock::now();
    while (left > 0) {
      std::this_thread::sleep_for(20ms);
      const std::int64_t now = outbox.Waiting();
      if (now < left) {
        longest =
            std::max(longest, std::chrono::duration<double>(Clock::now() - progressed).count());
        progressed = Clock::now();
        left = now;
      } else if (Clock::now() - progressed > 60s) {
        std::fprintf(stderr, "no progress for a minute: %s\n", watched.State().reason.c_str());
        return 1;
      }
    }
  }
  const double drained = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("backlog of %d results to %s: %.2f s, %.0f results/s\n", rows,
              argc > 2 ? argv[2] : "the responder", drained, rows / drained);
  std::printf("longest time without a result delivered: %.0f ms\n", longest * 1000);
  std::printf("resident memory: %ld KiB before, %ld KiB after the backlog\n", before,
              ResidentKiB());
  fs::remove_all(dir);
  return 0;
}
