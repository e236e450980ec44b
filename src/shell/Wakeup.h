#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>

namespace tessel {

// A worker's sleep between its looks for work: cut short by Wake from any thread, or by a stop.
class Wakeup {
 public:
  // The sleeping worker looks now. Any thread.
  void Wake() {
    {
      std::lock_guard lock(mutex_);
      woken_ = true;
    }
    wake_.notify_one();
  }

  // Sleeps for up to pause, or until woken or stopped; once woken, gather longer, so that what
  // arrives together (a transfer's records, stored one at a time) is taken together. True when
  // stopped. The worker's thread.
  bool Pause(std::stop_token& stop, std::chrono::milliseconds pause,
             std::chrono::milliseconds gather) {
    std::unique_lock lock(mutex_);
    if (wake_.wait_for(lock, stop, pause, [this] { return woken_; }))
      wake_.wait_for(lock, stop, gather, [] { return false; });
    woken_ = false;
    return stop.stop_requested();
  }

 private:
  std::mutex mutex_;  // guards woken_
  std::condition_variable_any wake_;
  bool woken_ = false;
};

}  // namespace tessel
