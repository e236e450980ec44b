#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <stop_token>

namespace tessel {

// A first-in first-out queue shared by two threads; every operation takes the queue's own lock.
template <typename T>
class LockedQueue {
 public:
  void Push(T item) {
    {
      std::lock_guard lock(mutex_);
      items_.push_back(std::move(item));
    }
    pushed_.notify_one();
  }

  // False, leaving item as it was, when the queue is empty.
  bool Pop(T& item) {
    std::lock_guard lock(mutex_);
    if (items_.empty()) return false;
    item = std::move(items_.front());
    items_.pop_front();
    return true;
  }

  void Clear() {
    std::lock_guard lock(mutex_);
    items_.clear();
  }

  std::int32_t Count() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::int32_t>(items_.size());
  }

  // Returns when an item is queued, stop is requested or the period has passed.
  void WaitNotEmpty(std::stop_token stop, std::chrono::milliseconds period) {
    std::unique_lock lock(mutex_);
    pushed_.wait_for(lock, stop, period, [this] { return !items_.empty(); });
  }

  // Returns when an item is queued or stop is requested.
  void WaitNotEmpty(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    pushed_.wait(lock, stop, [this] { return !items_.empty(); });
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable_any pushed_;
  std::deque<T> items_;
};

}  // namespace tessel
