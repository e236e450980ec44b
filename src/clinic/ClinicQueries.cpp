/*
 * Ask queues a query under the mutex and wakes the worker thread, where Run takes the queries in
 * order and runs each with the lock released, so Ask never waits for a running query.
 */
#include "clinic/ClinicQueries.h"

#include <optional>

#include "clinic/Postgres.h"

namespace tessel {

ClinicQueries::ClinicQueries(std::string setting, std::function<void(const ClinicError&)> failed,
                             std::chrono::milliseconds answer)
    : setting_(std::move(setting)), failed_(std::move(failed)), answer_(answer) {
  thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
}

ClinicQueries::~ClinicQueries() {
  // Requested before the signal, so that Run finds the stop set when the cut wait throws, and
  // failed_ is not called.
  thread_.request_stop();
  // The store's connection sees the descriptor readable and gives up its wait.
  cancel_.Signal();
  thread_.join();
}

void ClinicQueries::Ask(Query query) {
  {
    std::lock_guard lock(mutex_);
    asked_.push_back(std::move(query));
  }
  ready_.notify_one();
}

void ClinicQueries::Run(std::stop_token stop) {
  std::optional<PgConnection> clinic;
  while (true) {
    Query query;
    {
      std::unique_lock lock(mutex_);
      if (!ready_.wait(lock, stop, [this] { return !asked_.empty(); })) return;
      query = std::move(asked_.front());
      asked_.pop_front();
    }
    try {
      // Connects for the first query and again after a failure; a failed connect uses up the query
      // it was for.
      if (!clinic) clinic.emplace(ClinicConninfo(setting_), answer_, cancel_.Fd());
      query(*clinic);
    } catch (const ClinicError& error) {
      clinic.reset();
      if (stop.stop_requested()) return;
      failed_(error);
    }
  }
}

}  // namespace tessel
