#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "ehr/EhrDestination.h"
#include "shell/Backoff.h"
#include "shell/WorkerThread.h"

namespace tessel {

// How delivery to a destination of the EHR stands, as the window says it.
struct EhrState {
  enum class Kind {
    Delivered,    // nothing waits
    Sending,      // results wait and are on their way
    Unreachable,  // no acknowledgement since `since`; the link tries again, less and less often
    Refused,      // a setting, certificate or key file must change, for `reason`
  };

  Kind kind = Kind::Delivered;
  std::int64_t waiting = 0;
  std::string oldest;        // when the oldest waiting result was given its patient ("HH:MM")
  std::string since;         // Unreachable: when the receiver was lost ("HH:MM")
  std::string reason;        // why it is Unreachable or Refused, else the first refusal's words
  std::int64_t refused = 0;  // messages the receiver refused for their content
  std::string last;          // the local time of the last acknowledgement, "" for none

  bool operator==(const EhrState&) const = default;
};

// How long the link waits, and between its looks.
struct EhrLinkTiming {
  // retry.answer is not used: the wait for the destination is its setting's.
  RetryTiming retry{std::chrono::seconds(30), std::chrono::seconds(2), std::chrono::minutes(3)};
  std::chrono::milliseconds look{5000};   // between looks for results, without Wake
  std::chrono::milliseconds gather{250};  // after a Wake, for the results stored next
};

// Delivers the local file's results to one destination of the EHR in the background
// (EhrOutbox). A thread of its own owns the connection to the destination and a connection of
// its own to the local file, so that no wait for the network falls on the caller: a frozen
// receiver freezes neither the window nor a download. A failure is tried again after a pause
// that doubles, with jitter, up to a few minutes, or as long as the destination asked
// (Retry-After) when that is longer; the connection is dropped after each round of sends.
class EhrLink {
 public:
  using Timing = EhrLinkTiming;

  // localPath and key: the workstation's database file. tell is called on the link's thread,
  // once for every change of state; it may not call back into the link and is not called after
  // the destructor has begun.
  EhrLink(std::string localPath, std::string key, EhrDestination destination,
          std::function<void(const EhrState&)> tell, Timing timing = Timing());
  // Stops the thread, cutting a wait for the receiver short, and joins it. What was not
  // acknowledged waits in the local file for the next link.
  ~EhrLink() = default;
  EhrLink(const EhrLink&) = delete;
  EhrLink& operator=(const EhrLink&) = delete;

  // Results were stored or given a patient: the link looks now. Any thread.
  void Wake() { worker_.Wake(); }
  // The user asks for a refused message to be sent again: the link sends it at its next look,
  // before what waits (EhrOutbox::Retry), and tells how it went in its state's reason. Any thread.
  void Retry(std::int64_t seq);

 private:
  void Run(std::stop_token stop);

  const std::string localPath_;
  const std::string key_;
  const EhrDestination destination_;
  const Timing timing_;
  std::mutex mutex_;                   // guards retries_
  std::vector<std::int64_t> retries_;  // asked for, not yet sent
  StateTeller<EhrState> tell_;         // the link's thread's
  WorkerThread worker_;  // last: it starts after the members it uses, stops before them
};

}  // namespace tessel
