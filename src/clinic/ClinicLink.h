#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "shell/Backoff.h"
#include "shell/WorkerThread.h"

namespace tessel {

// How the link to the clinic store stands, as the window says it.
struct ClinicState {
  enum class Kind {
    Connected,    // nothing waits
    Sending,      // waiting rows are on their way
    Unreachable,  // no answer since `since`; the link tries again, less and less often
    Refused,      // the store or this program said no, for `reason`: a setting or right must change
  };

  Kind kind = Kind::Connected;
  std::int64_t waiting = 0;
  std::string since;         // Unreachable: the local time ("HH:MM") the store was last lost
  std::string reason;        // in libpq's or the server's words: why it is Unreachable or Refused,
                             // else why the first row set aside was refused
  std::int64_t refused = 0;  // rows the store refused for their content, kept here
  std::string notice;        // once, from the send that found it: see ClinicSent::notice
  std::int64_t conflicts = 0;  // patients changed here and meanwhile in the store: the user
                               // chooses (ClinicRegister::Choose)

  bool operator==(const ClinicState&) const = default;
};

// Sends this workstation's stored rows to the clinic store in the background (ClinicOutbox). A
// thread of its own owns the connection to the store and a connection of its own to the local
// file, so that no wait for the network or the disk falls on the caller. A lost or frozen store is
// tried again after a pause that doubles up to a limit; a new connection sends its batch again
// whole.
class ClinicLink {
 public:
  struct Timing {
    RetryTiming retry;
    std::chrono::milliseconds look{5000};   // between looks for rows, without Wake
    std::chrono::milliseconds gather{250};  // after a Wake, for the rows stored next
  };

  // localPath and key: the workstation's database file; setting: [CLINIC] Service. tell is
  // called on the link's thread, once for every change of state; took, when given, each time
  // patients of the store were added to or changed in the local register, with whether results
  // of the local file have some of them. Neither may call back
  // into the link, and neither is called after the destructor has begun.
  ClinicLink(std::string localPath, std::string key, std::string setting,
             std::function<void(const ClinicState&)> tell, Timing timing,
             std::function<void(bool shown)> took = {});
  ClinicLink(std::string localPath, std::string key, std::string setting,
             std::function<void(const ClinicState&)> tell)
      : ClinicLink(std::move(localPath), std::move(key), std::move(setting), std::move(tell),
                   Timing()) {}
  // Stops the thread, cutting a wait for the store short, and joins it. Rows not yet confirmed
  // wait in the local file for the next link.
  ~ClinicLink() = default;
  ClinicLink(const ClinicLink&) = delete;
  ClinicLink& operator=(const ClinicLink&) = delete;

  // Rows were stored: the link looks instead of at its next look, once the rows stored within
  // Timing::gather of them can go with them. Any thread.
  void Wake() { worker_.Wake(); }

 private:
  void Run(std::stop_token stop);

  const std::string localPath_;
  const std::string key_;
  const std::string setting_;
  const std::function<void(bool shown)> took_;
  const Timing timing_;
  StateTeller<ClinicState> tell_;  // the link's thread's
  WorkerThread worker_;            // last: it starts after the members it uses, stops before them
};

}  // namespace tessel
