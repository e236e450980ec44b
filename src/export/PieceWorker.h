#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace tessel {

// Runs a step over pieces of text on a thread of its own, in the order they are given, while the
// caller makes the next ones (a workbook's rows are deflated while the next rows are read). A few
// pieces wait at most, so memory stays bounded. The first exception a step throws is kept, later
// pieces are dropped, and the next Add or Wait throws it on the caller's thread.
//
// One caller thread; the step runs on the worker alone, and what it touches is the caller's again
// once Wait returns.
class PieceWorker {
 public:
  // flush: the piece is the last before a Wait.
  using Step = std::function<void(const std::string& piece, bool flush)>;

  explicit PieceWorker(Step step);
  // Stops after the piece in hand and joins the thread; pieces still waiting are dropped.
  ~PieceWorker();
  PieceWorker(const PieceWorker&) = delete;
  PieceWorker& operator=(const PieceWorker&) = delete;

  // Queues a piece, waiting while the queue is full. Throws a step's kept exception.
  void Add(std::string piece, bool flush = false);
  // Returns once every piece given has been through the step. Throws a step's kept exception.
  void Wait();

 private:
  struct Piece {
    std::string text;
    bool flush;
  };
  static constexpr std::size_t kWaiting = 4;

  void Run();
  void ThrowKept();  // with the lock held

  Step step_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<Piece> pieces_;
  bool working_ = false;  // a piece is in the step
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::thread thread_;  // last: started once the rest is made
};

}  // namespace tessel
