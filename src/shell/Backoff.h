#pragma once

#include <algorithm>
#include <chrono>
#include <random>

namespace tessel {

// How long a worker waits for its server (the clinic store, the EHR), and between tries once it
// failed.
struct RetryTiming {
  std::chrono::milliseconds answer{10000};        // the longest wait for the store
  std::chrono::milliseconds firstPause{1000};     // after the first failure
  std::chrono::milliseconds longestPause{60000};  // the pauses double up to this
};

// The pauses between tries: the first after a failure, then twice the one before, up to the
// longest, each shortened by up to a quarter at random, so that workstations that lost a server
// together do not all come back at the same moment; a success starts again from the first. One
// thread.
class Backoff {
 public:
  explicit Backoff(const RetryTiming& timing)
      : timing_(timing), next_(timing.firstPause), random_(std::random_device()()) {}

  // The pause after one more failure.
  std::chrono::milliseconds Failed() {
    const std::chrono::milliseconds pause = next_;
    next_ = std::min(next_ * 2, timing_.longestPause);
    std::uniform_int_distribution<std::chrono::milliseconds::rep> cut(0, pause.count() / 4);
    return pause - std::chrono::milliseconds(cut(random_));
  }
  void Succeeded() { next_ = timing_.firstPause; }

 private:
  RetryTiming timing_;
  std::chrono::milliseconds next_;
  std::minstd_rand random_;
};

}  // namespace tessel
