#include "meter/ProcThread.h"

#include <chrono>
#include <exception>
#include <string>

#include "meter/HBMeter.h"
#include "meter/MeterNotifier.h"

namespace tessel {

namespace {

constexpr std::chrono::milliseconds kIdlePeriod{50};

}  // namespace

TProcThread::TProcThread(CHBMeter& meter, TickSource ticks)
    : meter_(meter),
      ticks_(std::move(ticks)),
      thread_([this](std::stop_token stop) { Execute(std::move(stop)); }) {}

TProcThread::~TProcThread() {
  thread_.request_stop();
  thread_.join();
}

void TProcThread::Execute(std::stop_token stop) {
  RawItem item;
  while (!stop.stop_requested()) {
    const bool taken = meter_.RawQueue().Pop(item);
    if (auto* loss = taken ? std::get_if<PortLoss>(&item) : nullptr) {
      meter_.Post({.kind = MeterEvent::Kind::PortLost, .lostReason = std::move(loss->reason)});
      continue;
    }
    if (taken && !paused_) {
      Process(std::get<std::string>(item));
      continue;
    }
    IdleLook();
    // A dropped record may have others behind it, so the queue is tried again before any sleep.
    if (taken) continue;
    // Only a running transfer needs the clock; otherwise sleep until a record comes.
    if (inTransfer_) {
      meter_.RawQueue().WaitNotEmpty(stop, kIdlePeriod);
    } else {
      meter_.RawQueue().WaitNotEmpty(stop);
    }
  }
}

void TProcThread::Process(const std::string& raw) {
  if (!inTransfer_) {
    inTransfer_ = true;
    transferStartTick_ = ticks_();
    meter_.NewTransfer();
    meter_.Post({.kind = MeterEvent::Kind::TransferStarted});
  }
  // Set before the parse, so that a record whose parse fails still renews the quiet period.
  lastRecordTick_ = ticks_();
  try {
    meter_.ParseRecord(raw);
  } catch (const std::exception&) {
    // Out of memory for one record: that record is lost alone; the thread goes on.
    return;
  }
  meter_.Post({.kind = MeterEvent::Kind::RecordsReady,
               .queued = meter_.RecordQueue().Count(),
               .recordCount = meter_.RecordCount()});
}

void TProcThread::IdleLook() {
  const std::uint32_t now = ticks_();
  // A transfer ends once the meter is quiet: bytes that make no record yet keep it going, so that
  // what they leave unfinished is said with its end.
  const auto quietSince = [&](std::uint32_t tick) {
    return static_cast<std::uint32_t>(now - tick) > kQuietPeriodMs;
  };
  if (inTransfer_ && quietSince(lastRecordTick_) && quietSince(meter_.LastBytesTick())) {
    meter_.Post({.kind = MeterEvent::Kind::TransferDone,
                 .durationMs = static_cast<std::uint32_t>(now - transferStartTick_)});
    inTransfer_ = false;
  }
}

}  // namespace tessel
