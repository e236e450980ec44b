#pragma once

#include <algorithm>
#include <chrono>

namespace tessel {

// How long a worker of the clinic store waits for it, and between tries once it failed.
struct RetryTiming {
  std::chrono::milliseconds answer{10000};        // the longest wait for the store
  std::chrono::milliseconds firstPause{1000};     // after the first failure
  std::chrono::milliseconds longestPause{60000};  // the pauses double up to this
};

// The pauses between tries: the first after a failure, then twice the one before, up to the
// longest; a success starts again from the first. One thread.
class Backoff {
 public:
  explicit Backoff(const RetryTiming& timing) : timing_(timing), next_(timing.firstPause) {}

  // The pause after one more failure.
  std::chrono::milliseconds Failed() {
    const std::chrono::milliseconds pause = next_;
    next_ = std::min(next_ * 2, timing_.longestPause);
    return pause;
  }
  void Succeeded() { next_ = timing_.firstPause; }

 private:
  RetryTiming timing_;
  std::chrono::milliseconds next_;
};

}  // namespace tessel
