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
  std::string raw;
  while (!stop.stop_requested()) {
    const bool taken = meter_.RawQueue().Pop(raw);
    if (taken && raw == kPortLostMark) {
      meter_.Post(WM_METER_LOST, 0, 0);
      continue;
    }
    if (taken && !paused_) {
      Process(raw);
      continue;
    }
    IdleLook();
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
    meter_.Post(WM_METER_TRANSFER, 0, 0);
  }
  lastRecordTick_ = ticks_();
  try {
    meter_.ParseRecord(raw);
  } catch (const std::exception&) {
    // Out of memory for one record: that record is lost alone; the thread goes on.
    return;
  }
  const std::int32_t queued = meter_.RecordQueue().Count();
  meter_.Post(WM_METER_COUNTS, meter_.RawQueue().Count(), queued);
  meter_.Post(WM_METER_RECORDS, queued, meter_.RecordCount());
}

void TProcThread::IdleLook() {
  const std::uint32_t now = ticks_();
  if (inTransfer_ && static_cast<std::uint32_t>(now - lastRecordTick_) > kQuietPeriodMs) {
    meter_.Post(WM_METER_TRANSFER, 1, static_cast<std::uint32_t>(now - transferStartTick_));
    inTransfer_ = false;
  }
}

}  // namespace tessel
