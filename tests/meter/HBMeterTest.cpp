/*
 * Drives CHBMeter with no hardware and no real clock: a scripted port, a tick counter the test
 * sets and a notifier that keeps every event. Bytes go in through Send on the test's thread; the
 * meter's own thread frames, logs and queues them and posts events, which WaitFor collects. A test
 * therefore waits for an event before it looks at the queue, the log or the failure text. Time
 * moves only when a test sets the ticks, but the thread's looks at them and at the log's path run
 * in real time.
 */
#include "meter/HBMeter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "meter/MeterNotifier.h"
#include "support/TempDir.h"

namespace tessel {
namespace {

using namespace std::chrono_literals;

// The serial component stands in for a port the tests cannot make fail or deliver on demand.
class ScriptedPort : public SerialPort {
 public:
  // Lives in the fixture, not in the port: the meter owns the port and destroys it, and a test
  // still reads the state afterwards.
  struct State {
    std::uint8_t port = 1;
    std::uint32_t baudRate = 0;
    bool open = false;
    int opened = 0;
  };
  explicit ScriptedPort(State& state) : state_(state) {}
  void SetReceiveHandler(ReceiveHandler handler) override { handler_ = std::move(handler); }
  // Dropped because the tests call the meter's PortLost themselves.
  void SetLostHandler(LostHandler) override {}
  void SetCommPort(std::uint8_t port) override { state_.port = port; }
  std::uint8_t CommPort() const override { return state_.port; }
  void SetLineSettings(std::uint32_t baudRate, TParity, TByteSize, TStopBits) override {
    state_.baudRate = baudRate;
  }
  void StartComm() override {
    state_.open = true;
    ++state_.opened;
  }
  void StopComm() override { state_.open = false; }
  bool PortOpen() const override { return state_.open; }
  std::string PortOpenError() const override { return {}; }
  PortFailure OpenFailure() const override { return PortFailure::None; }
  std::string SystemError() const override { return {}; }
  PortFailureDetail FailureDetail() const override { return {}; }

 private:
  State& state_;
  ReceiveHandler handler_;
};

using Kind = MeterEvent::Kind;

// The events a test expects. Fields not named here keep their defaults, and they count too when
// whole events are compared.
MeterEvent Ready(std::int32_t queued, std::int32_t recordCount) {
  return {.kind = Kind::RecordsReady, .queued = queued, .recordCount = recordCount};
}
MeterEvent Done(std::uint32_t durationMs) {
  return {.kind = Kind::TransferDone, .durationMs = durationMs};
}

class RecordingNotifier : public MeterNotifier {
 public:
  // Called on the meter's thread while the test reads, hence the lock around the list.
  void PostMeterEvent(MeterEvent event) override {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
    posted_.notify_all();
  }
  // Waits (at most a few seconds, so a fault fails rather than hangs) until count events came.
  std::vector<MeterEvent> WaitFor(std::size_t count) {
    std::unique_lock lock(mutex_);
    // The count is of all events since the fixture was made, not of new ones, so a count already
    // reached returns at once. On a timeout the shorter list comes back and the caller's
    // comparison fails. To show that no further event comes, a test must first let the thread look
    // again.
    posted_.wait_for(lock, 5s, [&] { return events_.size() >= count; });
    return events_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::vector<MeterEvent> events_;
};

// A tick counter the test sets; it counts reads so a test knows the thread has looked again.
class FakeTicks {
 public:
  explicit FakeTicks(std::uint32_t start) : now_(start) {}
  TickSource Source() {
    // The source holds a pointer to this object, so the counter must outlive the meter that reads
    // it. The read is counted before the value is loaded; WaitForLooks relies on that order.
    return [this] {
      ++reads_;
      return now_.load();
    };
  }
  void Set(std::uint32_t now) { now_ = now; }
  // While a transfer runs, the thread looks every 50 ms: waits until one whole look has seen the
  // value; false when none has within a few seconds.
  [[nodiscard]] bool WaitForLooks() {
    // Two reads, because one may be under way with the old value. With 7 reads counted after Set,
    // read 8 starts later and sees the new value, and the start of read 9 shows that the work
    // following read 8 is over.
    const int target = reads_ + 2;
    for (int i = 0; i < 1000 && reads_ < target; ++i)
      std::this_thread::sleep_for(5ms);
    return reads_ >= target;
  }

 private:
  std::atomic<std::uint32_t> now_;
  std::atomic<int> reads_{0};
};

// Splits into four lines (time, ID, result, blank), enough for a parsed record. kOneLine gives
// only two, the time and a blank, and a record needs three.
constexpr char kRecord[] = "2026-03-05 09:41\r\nID: 1\r\nCHOL: 5.17 mmol/L\r\n\r\n";
constexpr char kOneLine[] = "2026-03-05 09:41\r\n\r\n";

class MeterTest : public ::testing::Test {
 protected:
  MeterTest() { Make(1000); }

  void Make(std::uint32_t start) {
    // The old meter must go first: its thread may still be reading the old tick counter, which the
    // next line destroys.
    meter.reset();
    ticks = std::make_unique<FakeTicks>(start);
    meter = std::make_unique<CHBMeter>(std::make_unique<ScriptedPort>(port),
                                       (dir.Path() / "CHOLRaw.txt").string(), ticks->Source());
    meter->SetOwnerHandle(&notifier);
    // Opens the port, so each test begins with one opening already counted in port.opened.
    meter->SetActive(true);
  }
  void Send(std::string_view bytes) {
    meter->CommReceiveData(bytes.data(), static_cast<std::uint16_t>(bytes.size()));
  }

  // Members are destroyed in reverse order, so the meter and its thread end while the ticks,
  // notifier, port state and folder they use still exist. Keep the meter last.
  test::TempDir dir;
  ScriptedPort::State port;
  RecordingNotifier notifier;
  std::unique_ptr<FakeTicks> ticks;
  std::unique_ptr<CHBMeter> meter;
};

TEST_F(MeterTest, FirstRecordStartsATransferThenItsRecordIsReady) {
  Send(kRecord);
  EXPECT_EQ(notifier.WaitFor(2),
            (std::vector<MeterEvent>{{.kind = Kind::TransferStarted}, Ready(1, 1)}));
  EXPECT_EQ(meter->RecordCount(), 1);
  TMeterRecord record;
  ASSERT_TRUE(meter->RecordQueue().Pop(record));
  EXPECT_EQ(record.Lines[0], "CHOL: 5.17 mmol/L");
  // Read with no further wait: the dump has to be in the file before RecordsReady is posted.
  EXPECT_FALSE(test::ReadFile(dir.Path() / "CHOLRaw.txt").empty());
}

TEST_F(MeterTest, ShortRecordIsLoggedAndNotifiedButNotQueued) {
  Send(kOneLine);
  EXPECT_EQ(notifier.WaitFor(2).back(), Ready(0, 0));
  EXPECT_EQ(meter->RecordCount(), 0);
  // The log holds hex pairs, and 32 is the character 2 that begins the date.
  EXPECT_EQ(test::ReadFile(dir.Path() / "CHOLRaw.txt").substr(0, 3), "32 ");
}

// The quiet time runs from the last record, the duration from the first. Records come at ticks
// 1000 and 2500: at 5500 exactly 3000 ms have passed and the transfer goes on, at 5501 it ends.
// The duration is 5501 - 1000 = 4501, the quiet wait included.
TEST_F(MeterTest, TransferEndsAfterMoreThan3000QuietMilliseconds) {
  Send(kRecord);
  notifier.WaitFor(2);
  ticks->Set(2500);
  Send(kRecord);
  EXPECT_EQ(notifier.WaitFor(3).size(), 3u) << "the second record belongs to the same transfer";
  ticks->Set(5500);
  // Three events are there already, so the next WaitFor returns at once; without this wait it
  // would prove nothing about tick 5500.
  ASSERT_TRUE(ticks->WaitForLooks());
  EXPECT_EQ(notifier.WaitFor(3).size(), 3u) << "exactly 3000 ms is not yet quiet";
  ticks->Set(5501);
  const auto events = notifier.WaitFor(4);
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events.back(), Done(4501));
}

TEST_F(MeterTest, TickWrapNeitherEndsNorDelaysATransfer) {
  Make(0xFFFFF000u);
  Send(kRecord);
  notifier.WaitFor(2);
  ticks->Set(0xFFFFF000u + 3000u);  // wrapped past zero
  ASSERT_TRUE(ticks->WaitForLooks());
  EXPECT_EQ(notifier.WaitFor(2).size(), 2u);
  ticks->Set(0xFFFFF000u + 3001u);
  EXPECT_EQ(notifier.WaitFor(3).back(), Done(3001));
}

// Nothing is awaited between the calls, so the loss may be told while records are still
// unprocessed. It must keep its place behind them, and each record must still get its own event
// with its own counts.
TEST_F(MeterTest, ALostPortIsToldAfterTheRecordsBeforeItWithItsReason) {
  Send(kRecord);
  Send(kRecord);
  meter->PortLost("COM3 (/dev/ttyUSB0): the device is gone");
  EXPECT_EQ(notifier.WaitFor(4),
            (std::vector<MeterEvent>{{.kind = Kind::TransferStarted},
                                     Ready(1, 1),
                                     Ready(2, 2),
                                     {.kind = Kind::PortLost,
                                      .lostReason = "COM3 (/dev/ttyUSB0): the device is gone"}}));
}

TEST_F(MeterTest, RecordsTakenWhilePausedAreDiscarded) {
  meter->SetActive(false);
  EXPECT_FALSE(port.open);
  EXPECT_TRUE(meter->Paused());
  Send(kRecord);
  // A lost port is told even then: its event says the record before it was taken.
  meter->PortLost("gone");
  // Comparing the whole list also shows that the discarded record started no transfer. The missing
  // log file below shows that opening the meter alone does not create one.
  EXPECT_EQ(notifier.WaitFor(1),
            (std::vector<MeterEvent>{{.kind = Kind::PortLost, .lostReason = "gone"}}));
  EXPECT_EQ(meter->RecordCount(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "CHOLRaw.txt"));
}

TEST_F(MeterTest, UnwritableRawLogCostsNoRecordAndIsReportedOncePerTransfer) {
  const auto log = dir.Path() / "CHOLRaw.txt";
  // A directory in the log's place makes opening fail for root as well, which permission bits
  // would not.
  std::filesystem::create_directory(log);  // cannot be opened as a file
  Send(kRecord);
  Send(kRecord);
  EXPECT_EQ(notifier.WaitFor(3).back(), Ready(2, 2));
  // Two writes have failed by now, yet one text is kept, and taking it clears it.
  const auto failure = meter->TakeRawLogFailure();
  ASSERT_TRUE(failure);
  EXPECT_EQ(*failure, "Unable to write to " + log.string() + ": Is a directory");
  EXPECT_FALSE(meter->TakeRawLogFailure()) << "once per transfer";

  // 4000 ms after the records at tick 1000, so the transfer ends as event 4. The next record adds
  // TransferStarted and RecordsReady, events 5 and 6.
  ticks->Set(5000);
  EXPECT_EQ(notifier.WaitFor(4).back().kind, Kind::TransferDone);
  Send(kRecord);
  notifier.WaitFor(6);
  EXPECT_TRUE(meter->TakeRawLogFailure()) << "the next transfer reports it again";

  std::filesystem::remove(log);
  Send(kRecord);
  // Still the same transfer, since the ticks have not moved, so only one event is added. All four
  // records are in the queue, those sent while the log failed included.
  EXPECT_EQ(notifier.WaitFor(7).back(), Ready(4, 4));
  EXPECT_FALSE(meter->TakeRawLogFailure());
  EXPECT_FALSE(test::ReadFile(log).empty()) << "the log is created again once it can be";
}

TEST_F(MeterTest, RawLogStaysOpenAndFollowsItsPath) {
  const auto log = dir.Path() / "CHOLRaw.txt";
  Send(kRecord);
  notifier.WaitFor(2);
  const std::string first = test::ReadFile(log);
  EXPECT_EQ(std::filesystem::status(log).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
      << "results are readable by their owner alone";
  // An open file keeps its handle through a rename, so without a look at the path the next dump
  // would go to the old file.
  std::filesystem::rename(log, dir.Path() / "CHOLRaw.old");
  std::this_thread::sleep_for(60ms);  // the log looks at its path every 50 ms
  Send(kRecord);
  notifier.WaitFor(3);
  // The same record gives the same dump, so equal contents mean the new log holds exactly the
  // second record and the old one gained nothing.
  EXPECT_EQ(test::ReadFile(log), first) << "a renamed log is created again at its path";
  EXPECT_EQ(test::ReadFile(dir.Path() / "CHOLRaw.old"), first);
}

TEST_F(MeterTest, OpeningEmptiesBuffersAndPortZeroKeepsThePort) {
  Send("2026-03-05 09:41\r\nID: 1\r\n");
  // Opens an already open meter. Had the half record been kept, the line break sent next would
  // have completed it.
  meter->SetActive(true);
  Send("\r\n");
  EXPECT_EQ(meter->RawQueue().Count(), 0) << "the half record before opening was dropped";
  EXPECT_EQ(port.opened, 2);

  meter->SetCommParams(7, 9600, TParity::None, TByteSize::_8, TStopBits::_1);
  meter->SetCommParams(0, 9600, TParity::None, TByteSize::_8, TStopBits::_1);
  EXPECT_EQ(port.port, 7);
  EXPECT_EQ(port.baudRate, 9600u);
}

// No event is awaited after Send, so the thread may be in the middle of the record when the meter
// is destroyed.
TEST_F(MeterTest, DestroyingStopsTheThreadAndClosesThePort) {
  Send(kRecord);
  meter.reset();
  EXPECT_FALSE(port.open);
}

}  // namespace
}  // namespace tessel
