#pragma once

#include <chrono>
#include <functional>
#include <stop_token>
#include <thread>

#include "shell/EventFd.h"
#include "shell/Wakeup.h"

namespace tessel {

// A worker's thread: started on the worker's loop, woken from any thread, and stopped and joined
// when it goes, its cancel descriptor made readable first so that a wait for a server is cut
// short. The worker holds it as its last member, so that it starts after the members the loop
// uses and stops before they go. Throws std::system_error when the descriptor cannot be made.
class WorkerThread {
 public:
  WorkerThread() = default;
  ~WorkerThread() {
    thread_.request_stop();
    cancel_.Signal();
    if (thread_.joinable()) thread_.join();
  }
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Runs loop on the thread. Once, from the worker's constructor.
  void Start(std::function<void(std::stop_token)> loop) { thread_ = std::jthread(std::move(loop)); }
  // The loop looks now. Any thread.
  void Wake() { wakeup_.Wake(); }
  // The loop's sleep between looks (Wakeup::Pause); true when stopped. The worker's thread.
  bool Pause(std::stop_token& stop, std::chrono::milliseconds pause,
             std::chrono::milliseconds gather) {
    return wakeup_.Pause(stop, pause, gather);
  }
  // Readable once the worker stops: the loop's waits for a server watch it.
  int CancelFd() const { return cancel_.Fd(); }

 private:
  Wakeup wakeup_;
  const EventFd cancel_;
  std::jthread thread_;
};

// Tells a worker's state only when it changed, on the worker's thread.
template <typename State>
class StateTeller {
 public:
  explicit StateTeller(std::function<void(const State&)> tell) : tell_(std::move(tell)) {}

  void operator()(const State& state) {
    if (toldOnce_ && state == told_) return;
    told_ = state;
    toldOnce_ = true;
    tell_(state);
  }
  // What was told last, or a default state before anything was.
  const State& Told() const { return told_; }

 private:
  std::function<void(const State&)> tell_;
  State told_{};
  bool toldOnce_ = false;
};

}  // namespace tessel
