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
  struct State {
    std::uint8_t port = 1;
    std::uint32_t baudRate = 0;
    bool open = false;
    int opened = 0;
  };
  explicit ScriptedPort(State& state) : state_(state) {}
  void SetReceiveHandler(ReceiveHandler handler) override { handler_ = std::move(handler); }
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

struct Message {
  unsigned message;
  std::int64_t wParam, lParam;
  bool operator==(const Message&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Message& m) {
  return out << "{" << std::hex << m.message << std::dec << ", " << m.wParam << ", " << m.lParam
             << "}";
}

class RecordingNotifier : public MeterNotifier {
 public:
  void PostMeterMessage(unsigned message, std::int64_t wParam, std::int64_t lParam) override {
    std::lock_guard lock(mutex_);
    messages_.push_back({message, wParam, lParam});
    posted_.notify_all();
  }
  // Waits (at most a few seconds, so a fault fails rather than hangs) until count messages came.
  std::vector<Message> WaitFor(std::size_t count) {
    std::unique_lock lock(mutex_);
    posted_.wait_for(lock, 5s, [&] { return messages_.size() >= count; });
    return messages_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::vector<Message> messages_;
};

// A tick counter the test sets; it counts reads so a test knows the thread has looked again.
class FakeTicks {
 public:
  explicit FakeTicks(std::uint32_t start) : now_(start) {}
  TickSource Source() {
    return [this] {
      ++reads_;
      return now_.load();
    };
  }
  void Set(std::uint32_t now) { now_ = now; }
  // Waits until the thread has read the counter twice more: one whole idle look has seen the value.
  void WaitForLooks() {
    const int target = reads_ + 2;
    for (int i = 0; i < 500 && reads_ < target; ++i)
      std::this_thread::sleep_for(5ms);
  }

 private:
  std::atomic<std::uint32_t> now_;
  std::atomic<int> reads_{0};
};

constexpr char kRecord[] = "2026-03-05 09:41\r\nID: 1\r\nCHOL: 5.17 mmol/L\r\n\r\n";
constexpr char kOneLine[] = "2026-03-05 09:41\r\n\r\n";

class MeterTest : public ::testing::Test {
 protected:
  MeterTest() { Make(1000); }

  void Make(std::uint32_t start) {
    meter.reset();
    ticks = std::make_unique<FakeTicks>(start);
    meter = std::make_unique<CHBMeter>(std::make_unique<ScriptedPort>(port),
                                       (dir.Path() / "CHOLRaw.txt").string(), ticks->Source());
    meter->SetOwnerHandle(&notifier);
    meter->SetActive(true);
  }
  void Send(std::string_view bytes) {
    meter->CommReceiveData(bytes.data(), static_cast<std::uint16_t>(bytes.size()));
  }

  test::TempDir dir;
  ScriptedPort::State port;
  RecordingNotifier notifier;
  std::unique_ptr<FakeTicks> ticks;
  std::unique_ptr<CHBMeter> meter;
};

TEST_F(MeterTest, FirstRecordStartsATransferThenCountsAndRecords) {
  Send(kRecord);
  EXPECT_EQ(notifier.WaitFor(3),
            (std::vector<Message>{
                {WM_METER_TRANSFER, 0, 0}, {WM_METER_COUNTS, 0, 1}, {WM_METER_RECORDS, 1, 1}}));
  EXPECT_EQ(meter->RecordCount(), 1);
  TMeterRecord record;
  ASSERT_TRUE(meter->RecordQueue().Pop(record));
  EXPECT_EQ(record.Lines[0], "CHOL: 5.17 mmol/L");
  EXPECT_FALSE(test::ReadFile(dir.Path() / "CHOLRaw.txt").empty());
}

TEST_F(MeterTest, ShortRecordIsLoggedAndNotifiedButNotQueued) {
  Send(kOneLine);
  EXPECT_EQ(notifier.WaitFor(3).back(), (Message{WM_METER_RECORDS, 0, 0}));
  EXPECT_EQ(meter->RecordCount(), 0);
  EXPECT_EQ(test::ReadFile(dir.Path() / "CHOLRaw.txt").substr(0, 3), "32 ");
}

TEST_F(MeterTest, TransferEndsAfterMoreThan3000QuietMilliseconds) {
  Send(kRecord);
  notifier.WaitFor(3);
  ticks->Set(2500);
  Send(kRecord);
  EXPECT_EQ(notifier.WaitFor(5).size(), 5u) << "the second record belongs to the same transfer";
  ticks->Set(5500);
  ticks->WaitForLooks();
  EXPECT_EQ(notifier.WaitFor(5).size(), 5u) << "exactly 3000 ms is not yet quiet";
  ticks->Set(5501);
  const auto messages = notifier.WaitFor(6);
  ASSERT_EQ(messages.size(), 6u);
  EXPECT_EQ(messages.back(), (Message{WM_METER_TRANSFER, 1, 4501}));
}

TEST_F(MeterTest, TickWrapNeitherEndsNorDelaysATransfer) {
  Make(0xFFFFF000u);
  Send(kRecord);
  notifier.WaitFor(3);
  ticks->Set(0xFFFFF000u + 3000u);  // wrapped past zero
  ticks->WaitForLooks();
  EXPECT_EQ(notifier.WaitFor(3).size(), 3u);
  ticks->Set(0xFFFFF000u + 3001u);
  EXPECT_EQ(notifier.WaitFor(4).back(), (Message{WM_METER_TRANSFER, 1, 3001}));
}

TEST_F(MeterTest, RecordsTakenWhilePausedAreDiscarded) {
  meter->SetActive(false);
  EXPECT_FALSE(port.open);
  EXPECT_TRUE(meter->Paused());
  Send(kRecord);
  for (int i = 0; i < 500 && meter->RawQueue().Count() > 0; ++i)
    std::this_thread::sleep_for(5ms);
  ticks->WaitForLooks();
  EXPECT_EQ(meter->RawQueue().Count(), 0);
  EXPECT_TRUE(notifier.WaitFor(0).empty());
  EXPECT_EQ(meter->RecordCount(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "CHOLRaw.txt"));
}

TEST_F(MeterTest, UnwritableRawLogCostsNoRecordAndIsReportedOncePerTransfer) {
  const auto log = dir.Path() / "CHOLRaw.txt";
  std::filesystem::create_directory(log);  // cannot be opened as a file
  Send(kRecord);
  Send(kRecord);
  EXPECT_EQ(notifier.WaitFor(5).back(), (Message{WM_METER_RECORDS, 2, 2}));
  const auto failure = meter->TakeRawLogFailure();
  ASSERT_TRUE(failure);
  EXPECT_EQ(*failure, "Unable to write to " + log.string() + ": Is a directory");
  EXPECT_FALSE(meter->TakeRawLogFailure()) << "once per transfer";

  ticks->Set(5000);
  EXPECT_EQ(notifier.WaitFor(6).back().message, WM_METER_TRANSFER);
  Send(kRecord);
  notifier.WaitFor(9);
  EXPECT_TRUE(meter->TakeRawLogFailure()) << "the next transfer reports it again";

  std::filesystem::remove(log);
  Send(kRecord);
  EXPECT_EQ(notifier.WaitFor(11).back(), (Message{WM_METER_RECORDS, 4, 4}));
  EXPECT_FALSE(meter->TakeRawLogFailure());
  EXPECT_FALSE(test::ReadFile(log).empty()) << "the log is created again once it can be";
}

TEST_F(MeterTest, RawLogStaysOpenAndFollowsItsPath) {
  const auto log = dir.Path() / "CHOLRaw.txt";
  Send(kRecord);
  notifier.WaitFor(3);
  const std::string first = test::ReadFile(log);
  EXPECT_EQ(std::filesystem::status(log).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
      << "results are readable by their owner alone";
  std::filesystem::rename(log, dir.Path() / "CHOLRaw.old");
  std::this_thread::sleep_for(60ms);  // the log looks at its path every 50 ms
  Send(kRecord);
  notifier.WaitFor(5);
  EXPECT_EQ(test::ReadFile(log), first) << "a renamed log is created again at its path";
  EXPECT_EQ(test::ReadFile(dir.Path() / "CHOLRaw.old"), first);
}

TEST_F(MeterTest, OpeningEmptiesBuffersAndPortZeroKeepsThePort) {
  Send("2026-03-05 09:41\r\nID: 1\r\n");
  meter->SetActive(true);
  Send("\r\n");
  ticks->WaitForLooks();
  EXPECT_EQ(meter->RecordCount(), 0) << "the half record before opening was dropped";
  EXPECT_EQ(port.opened, 2);

  meter->SetCommParams(7, 9600, TParity::None, TByteSize::_8, TStopBits::_1);
  meter->SetCommParams(0, 9600, TParity::None, TByteSize::_8, TStopBits::_1);
  EXPECT_EQ(port.port, 7);
  EXPECT_EQ(port.baudRate, 9600u);
}

TEST_F(MeterTest, DestroyingStopsTheThreadAndClosesThePort) {
  Send(kRecord);
  meter.reset();
  EXPECT_FALSE(port.open);
}

}  // namespace
}  // namespace tessel
