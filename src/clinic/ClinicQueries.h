#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "shell/EventFd.h"

namespace tessel {

class ClinicError;
class PgConnection;

// Asks the clinic store questions one after another on a thread of its own, which owns the
// connection, so that no wait for the network falls on the one who asks. A question that fails
// with ClinicError is told to failed, and the next is asked on a new connection.
class ClinicQueries {
 public:
  using Query = std::function<void(PgConnection&)>;

  // setting: [CLINIC] Service; answer: the longest wait for the store. Questions and failed run
  // on the thread and must not call back into it; nothing runs once the destructor has begun.
  // Throws std::system_error when the thread's descriptor cannot be made.
  ClinicQueries(std::string setting, std::function<void(const ClinicError&)> failed,
                std::chrono::milliseconds answer = std::chrono::seconds(10));
  // Cuts the question being asked short, drops those waiting, and joins the thread.
  ~ClinicQueries();
  ClinicQueries(const ClinicQueries&) = delete;
  ClinicQueries& operator=(const ClinicQueries&) = delete;

  // Any thread.
  void Ask(Query query);

 private:
  void Run(std::stop_token stop);

  const std::string setting_;
  const std::function<void(const ClinicError&)> failed_;
  const std::chrono::milliseconds answer_;
  std::mutex mutex_;  // guards asked_
  std::condition_variable_any ready_;
  std::deque<Query> asked_;
  const EventFd cancel_;  // readable once the queries stop
  std::jthread thread_;   // last: it starts after the members it uses and stops before them
};

}  // namespace tessel
