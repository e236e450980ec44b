/*
 * Passes pieces from the caller to the worker through a bounded queue: one mutex guards the queue,
 * the flags and the kept exception, and one condition variable wakes both sides, each checking its
 * own condition again.
 */
#include "export/PieceWorker.h"

#include <utility>

namespace tessel {

PieceWorker::PieceWorker(Step step) : step_(std::move(step)), thread_([this] { Run(); }) {}

PieceWorker::~PieceWorker() {
  {
    const std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void PieceWorker::Add(std::string piece, bool flush) {
  std::unique_lock<std::mutex> guard(lock_);
  changed_.wait(guard, [this] { return pieces_.size() < kWaiting || failure_; });
  ThrowKept();
  pieces_.push_back({std::move(piece), flush});
  changed_.notify_all();
}

void PieceWorker::Wait() {
  std::unique_lock<std::mutex> guard(lock_);
  // An empty queue is not enough, since the last piece taken may still be in the step.
  changed_.wait(guard, [this] { return (pieces_.empty() && !working_) || failure_; });
  ThrowKept();
}

void PieceWorker::ThrowKept() {
  // failure_ is never cleared, so later calls throw it again and queue nothing more.
  if (failure_) std::rethrow_exception(failure_);
}

void PieceWorker::Run() {
  std::unique_lock<std::mutex> guard(lock_);
  for (;;) {
    changed_.wait(guard, [this] { return stopping_ || !pieces_.empty(); });
    if (stopping_) return;
    Piece piece = std::move(pieces_.front());
    pieces_.pop_front();
    working_ = true;
    changed_.notify_all();  // room in the queue
    // The step runs unlocked, so the caller can queue pieces meanwhile.
    guard.unlock();
    std::exception_ptr failure;
    try {
      step_(piece.text, piece.flush);
    } catch (...) {
      failure = std::current_exception();
    }
    guard.lock();
    working_ = false;
    if (failure) {
      failure_ = failure;
      pieces_.clear();
    }
    changed_.notify_all();
  }
}

}  // namespace tessel
