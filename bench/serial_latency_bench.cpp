// Latency from the last byte of a record written to a pseudo-terminal to the records notice on the
// GUI thread, through the real serial adapter, the driver and its processing thread.
//
//   serial_latency_bench [records]     (default 200; needs socat)

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "SocatPair.h"
#include "meter/HBMeter.h"
#include "platform/QtMeterNotifier.h"
#include "platform/TermiosSerialPort.h"

namespace {

using Clock = std::chrono::steady_clock;

// Stamps each records notice as the event loop delivers it. The arrivals are added and polled on
// the main thread, so they need no lock.
class Receiver : public QObject {
 public:
  std::vector<Clock::time_point> arrivals;

 protected:
  void customEvent(QEvent* event) override {
    // The type is checked first because the cast is valid only for a MeterQtEvent.
    if (event->type() == tessel::MeterQtEvent::EventType() &&
        static_cast<tessel::MeterQtEvent*>(event)->Event().kind ==
            tessel::MeterEvent::Kind::RecordsReady) {
      arrivals.push_back(Clock::now());
    }
  }
};

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  const int records = argc > 1 ? std::atoi(argv[1]) : 200;
  const auto root =
      std::filesystem::temp_directory_path() / ("latency." + std::to_string(getpid()));
  std::filesystem::create_directories(root / "ports");
  tessel::tools::SocatPair pair(SOCAT_PATH, root.string());
  std::filesystem::create_symlink(pair.A(), root / "ports" / "COM1");

  Receiver receiver;
  tessel::QtMeterNotifier notifier(&receiver);
  tessel::CHBMeter meter(std::make_unique<tessel::TermiosSerialPort>(root.string()),
                         (root / "CHOLRaw.txt").string());
  meter.SetCommParams(1, 9600, tessel::TParity::None, tessel::TByteSize::_8, tessel::TStopBits::_1);
  // The notifier is attached before the driver starts, so no early notice is missed. Receiver and
  // notifier are declared ahead of the meter and so outlive it.
  meter.SetOwnerHandle(&notifier);
  meter.SetActive(true);
  if (!meter.Comm().PortOpen()) {
    std::fprintf(stderr, "cannot open the pseudo-terminal\n");
    return 1;
  }

  std::vector<Clock::time_point> sent;
  std::thread writer([&] {
    const int fd = ::open(pair.B().c_str(), O_WRONLY | O_NOCTTY);
    const std::string record =
        "2026-03-05 09:41\r\nID: LP-1\r\nCHOL: 5.17 mmol/L\r\nHDL: 1.32 mmol/L\r\n\r\n";
    for (int i = 0; i < records; ++i) {
      // The pause keeps records apart so that each can raise a notice of its own, which the
      // pairing by index further down relies on.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      (void)!::write(fd, record.data(), record.size());
      // Stamped once write has returned, so the time spent inside the call is not part of the
      // latency.
      sent.push_back(Clock::now());
    }
    ::close(fd);
  });
  QTimer poll;
  // Polling every 10 ms only decides when to stop. It does not blur the latencies, whose times
  // were taken in customEvent.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (static_cast<int>(receiver.arrivals.size()) >= records) app.quit();
  });
  poll.start(10);
  // Ends the run even if notices go missing: 200 records allow 200 * 20 + 10000 = 14000 ms.
  QTimer::singleShot(records * 20 + 10000, &app, &QCoreApplication::quit);
  app.exec();
  // The writer fills sent without a lock, so it must have finished before the vector is read.
  writer.join();

  std::vector<double> latencies;
  // The shorter list sets the limit, since fewer notices than records may have arrived.
  for (std::size_t i = 0; i < std::min(sent.size(), receiver.arrivals.size()); ++i) {
    latencies.push_back(
        std::chrono::duration<double, std::milli>(receiver.arrivals[i] - sent[i]).count());
  }
  std::sort(latencies.begin(), latencies.end());
  // With no samples the indexing and back() below would be undefined. With 200 sorted samples the
  // median is element 100 and the 99th percentile element 198.
  if (latencies.empty()) return 1;
  std::printf("records notified: %zu of %d\n", receiver.arrivals.size(), records);
  std::printf("latency: median %.2f ms, 99th percentile %.2f ms, max %.2f ms\n",
              latencies[latencies.size() / 2], latencies[latencies.size() * 99 / 100],
              latencies.back());
  meter.SetActive(false);
  std::filesystem::remove_all(root);
  return 0;
}
