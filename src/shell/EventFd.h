#pragma once

namespace tessel {

// An eventfd: a descriptor that becomes readable once signalled, for a thread that waits with
// poll() on sockets to be woken or stopped by another. Signal and Drain on any thread.
class EventFd {
 public:
  // Throws std::system_error when the descriptor cannot be made.
  EventFd();
  ~EventFd();
  EventFd(const EventFd&) = delete;
  EventFd& operator=(const EventFd&) = delete;

  int Fd() const { return fd_; }
  // Makes the descriptor readable until drained.
  void Signal() const;
  // Makes it unreadable again; returns at once when it was not signalled.
  void Drain() const;

 private:
  int fd_;
};

}  // namespace tessel
