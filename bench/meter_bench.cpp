// Framing and parsing throughput of the meter driver, and what an idle driver listening on a real
// pseudo-terminal costs.
//
//   meter_bench [records]     (default 1000000)
//
// Feeds records in random 1-128 byte chunks, as the serial port delivers them, while the records
// are taken from the record queue as the import would; the raw log is written to a temporary file.

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include <QCoreApplication>
#include <QTimer>

#include "Resident.h"
#include "SocatPair.h"
#include "meter/HBMeter.h"
#include "meter/MeterNotifier.h"
#include "meter/RecordFramer.h"
#include "platform/TermiosSerialPort.h"

namespace {

using Clock = std::chrono::steady_clock;
using tessel::CHBMeter;

// Stands in for the serial port where a section calls CommReceiveData itself. It drops the
// handlers it is given and reports itself closed, so the timings hold no device work.
class NullPort : public tessel::SerialPort {
 public:
  void SetReceiveHandler(ReceiveHandler) override {}
  void SetLostHandler(LostHandler) override {}
  void SetCommPort(std::uint8_t) override {}
  std::uint8_t CommPort() const override { return 1; }
  void SetLineSettings(std::uint32_t, tessel::TParity, tessel::TByteSize,
                       tessel::TStopBits) override {}
  void StartComm() override {}
  void StopComm() override {}
  bool PortOpen() const override { return false; }
  std::string PortOpenError() const override { return {}; }
  tessel::PortFailure OpenFailure() const override { return tessel::PortFailure::None; }
  std::string SystemError() const override { return {}; }
  tessel::PortFailureDetail FailureDetail() const override { return {}; }
};

// Every record ends with an empty line and differs from the others only in its ID. The shortest,
// with a one-digit ID, has 129 bytes, one more than the largest chunk, so no record ever arrives
// whole in a single chunk.
std::string MakeStream(int records) {
  std::string stream;
  for (int i = 0; i < records; ++i) {
    stream += "2026-03-05 09:41\r\nID: LP-" + std::to_string(i) +
              "\r\nCHOL: 5.17 mmol/L\r\nHDL: 1.32 mmol/L\r\nTRIG: 1.45 mmol/L\r\n"
              "CHOL/HDL: 3.9\r\nLDL: 3.19 mmol/L\r\nCHD: 2.1\r\n\r\n";
  }
  return stream;
}

// The fixed seed repeats the same cuts in every run, which keeps results comparable. The sizes add
// up to exactly the total, so callers can walk the stream without a bounds check.
std::vector<std::size_t> ChunkSizes(std::size_t total) {
  std::mt19937 random(42);
  std::uniform_int_distribution<std::size_t> size(1, 128);
  std::vector<std::size_t> sizes;
  for (std::size_t at = 0; at < total;) {
    // The last chunk is cut to what is left: for 200 bytes, draws of 128 and 100 give 128 and 72.
    sizes.push_back(std::min(size(random), total - at));
    at += sizes.back();
  }
  return sizes;
}

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Counts the CPU time of all the process's threads, so the driver's processing thread is included
// while time spent waiting is not.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char* argv[]) {
  const int records = argc > 1 ? std::atoi(argv[1]) : 1000000;
  const std::string stream = MakeStream(records);
  const auto sizes = ChunkSizes(stream.size());
  // The process ID keeps the files of runs going on at the same time apart.
  const auto logDir =
      std::filesystem::temp_directory_path() / ("meter_bench." + std::to_string(getpid()));
  std::filesystem::create_directories(logDir);

  {  // Framing alone.
    tessel::RecordFramer framer;
    tessel::TBufQuery queue;
    const auto start = Clock::now();
    std::size_t at = 0;
    std::string raw;
    for (const auto size : sizes) {
      // The view avoids copying each chunk into a new string, which would be timed along with the
      // framing.
      framer.Receive(std::string_view(stream).substr(at, size), queue);
      at += size;
      while (PopRawRecord(queue, raw)) {
      }
    }
    const double s = Seconds(Clock::now() - start);
    std::printf("framing alone: %.1f MB/s (%zu bytes in %.3f s)\n", stream.size() / s / 1e6,
                stream.size(), s);
  }

  {  // Framing, parsing and the raw log, with the records taken out as the import does.
    CHBMeter meter(std::make_unique<NullPort>(), (logDir / "CHOLRaw.txt").string());
    meter.SetActive(true);
    const auto start = Clock::now();
    std::size_t at = 0;
    tessel::TMeterRecord record;
    long taken = 0;
    for (const auto size : sizes) {
      meter.CommReceiveData(stream.data() + at, static_cast<std::uint16_t>(size));
      at += size;
      while (meter.RecordQueue().Pop(record))
        ++taken;
    }
    // Parsing runs on another thread, so records can still be on their way after the last chunk.
    // The clock stops only when as many have come out as were fed.
    while (taken < records) {
      if (meter.RecordQueue().Pop(record)) {
        ++taken;
      } else {
        std::this_thread::yield();
      }
    }
    const double s = Seconds(Clock::now() - start);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("framing + parsing + raw log: %.0f records/s (%d in %.3f s), raw log %.1f MB\n",
                records / s, records, s, std::filesystem::file_size(logDir / "CHOLRaw.txt") / 1e6);
    // Linux gives ru_maxrss in KiB. It is the peak since the process began, so the input stream is
    // part of it.
    std::printf("peak resident memory: %.1f MB (the input stream alone is %.1f MB)\n",
                usage.ru_maxrss / 1024.0, stream.size() / 1e6);
  }

  {  // 50 MB of random bytes, then the records again: what the driver holds stays flat.
    CHBMeter meter(std::make_unique<NullPort>(), (logDir / "CHOLRaw.txt").string());
    meter.SetActive(true);
    std::mt19937 random(7);
    std::string chunk(128, '\0');
    tessel::TMeterRecord record;
    // Read with the stream and the chunk sizes already in memory, so that they don't count as
    // growth.
    const long before = ResidentKiB();
    long most = before;
    constexpr std::size_t kNoise = 50'000'000;
    for (std::size_t sent = 0; sent < kNoise; sent += chunk.size()) {
      for (char& c : chunk)
        c = static_cast<char>(random());
      meter.CommReceiveData(chunk.data(), static_cast<std::uint16_t>(chunk.size()));
      while (meter.RecordQueue().Pop(record)) {
      }
      // 128 divides 1 << 20, so the offset hits each multiple exactly and memory is read once
      // every 8,192 chunks.
      if (sent % (1 << 20) == 0) most = std::max(most, ResidentKiB());
    }
    std::size_t at = 0;
    for (const auto size : sizes) {
      meter.CommReceiveData(stream.data() + at, static_cast<std::uint16_t>(size));
      at += size;
      while (meter.RecordQueue().Pop(record)) {
      }
      // Chunks vary in size here and can jump over a multiple of 1 << 20, so the test asks whether
      // this chunk reached or crossed one. From 1,048,500 a chunk of 100 leaves remainder 24,
      // below 100, and memory is read; a following chunk of 50 leaves 74 and it is not.
      if (at % (1 << 20) < size) most = std::max(most, ResidentKiB());
    }
    const CHBMeter::Unfinished unfinished = meter.TakeUnfinishedRecord();
    std::printf(
        "50 MB of random bytes, then the records: resident memory grew by %.1f MB at most; "
        "%llu bytes made no record, %zu of them kept for the debug log\n",
        (most - before) / 1024.0, static_cast<unsigned long long>(unfinished.count),
        unfinished.kept.size());
  }

  {  // An idle driver listening on a port with nothing coming: the event loop and the processing
     // thread wait without waking.
    tessel::tools::SocatPair pair(SOCAT_PATH, logDir.string());
    std::filesystem::create_directories(logDir / "ports");
    // Gives the pseudo-terminal the name of port 5, which the driver is set to below, so the link
    // has to exist before SetActive.
    std::filesystem::create_symlink(pair.A(), logDir / "ports" / "COM5");
    // Qt needs the application object before the event loop can run. Declared before the meter, it
    // is also destroyed after it.
    QCoreApplication application(argc, argv);
    CHBMeter meter(std::make_unique<tessel::TermiosSerialPort>(logDir.string() + "/"),
                   (logDir / "idle.txt").string());
    meter.SetCommParams(5, 9600, tessel::TParity::None, tessel::TByteSize::_8,
                        tessel::TStopBits::_1);
    meter.SetActive(true);
    if (!meter.Comm().PortOpen()) {
      std::fprintf(stderr, "meter_bench: the pseudo-terminal did not open: %s\n",
                   meter.Comm().PortOpenError().c_str());
      return 1;
    }
    // Taken once the port is open, so the cost of opening it is left out.
    const double before = CpuSeconds();
    // Armed before exec, which blocks until this timer quits the loop.
    QTimer::singleShot(20000, &application, &QCoreApplication::quit);
    application.exec();
    std::printf("idle driver listening on a pseudo-terminal, 20 s: %.2f ms of CPU\n",
                (CpuSeconds() - before) * 1000);
    meter.SetActive(false);
  }
  std::filesystem::remove_all(logDir);
  return 0;
}
