#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "meter/Ticks.h"

namespace tessel {

class CHBMeter;

// Takes raw records from the meter's queue, parses them and posts the meter messages: a transfer
// start before the first record of a burst, counts and records after each record, and a transfer
// done once more than 3000 ms have passed without a record. It looks at the clock every 50 ms only
// while a transfer runs; otherwise it sleeps until a record is queued.
class TProcThread {
 public:
  static constexpr std::uint32_t kQuietPeriodMs = 3000;

  // Starts the thread at once.
  TProcThread(CHBMeter& meter, TickSource ticks);
  // Stops and joins the thread.
  ~TProcThread();

  TProcThread(const TProcThread&) = delete;
  TProcThread& operator=(const TProcThread&) = delete;

  // While paused, records taken from the queue are discarded unparsed.
  void SetPaused(bool paused) { paused_ = paused; }
  bool Paused() const { return paused_; }

 private:
  void Execute(std::stop_token stop);
  void Process(const std::string& raw);
  void IdleLook();

  CHBMeter& meter_;
  TickSource ticks_;
  std::atomic<bool> paused_{false};
  // Touched by the thread alone.
  std::uint32_t transferStartTick_ = 0;
  std::uint32_t lastRecordTick_ = 0;
  bool inTransfer_ = false;
  std::jthread thread_;  // last, so that it starts after and stops before the members it uses
};

}  // namespace tessel
