#include "ehr/EhrLink.h"

#include <optional>

#include "ehr/EhrError.h"
#include "ehr/EhrOutbox.h"
#include "shell/DateTime.h"

namespace tessel {

EhrLink::EhrLink(std::string localPath, std::string key, EhrDestination destination,
                 std::function<void(const EhrState&)> tell, Timing timing)
    : localPath_(std::move(localPath)),
      key_(std::move(key)),
      destination_(std::move(destination)),
      timing_(timing),
      tell_(std::move(tell)) {
  worker_.Start([this](std::stop_token stop) { Run(stop); });
}

void EhrLink::Retry(std::int64_t seq) {
  {
    std::lock_guard lock(mutex_);
    retries_.push_back(seq);
  }
  worker_.Wake();
}

void EhrLink::Run(std::stop_token stop) {
  std::optional<Database> local;
  std::optional<EhrOutbox> outbox;
  std::unique_ptr<EhrCourier> link;
  Backoff backoff(timing_.retry);
  std::string lostSince;
  while (!stop.stop_requested()) {
    std::chrono::milliseconds next = timing_.look;
    try {
      if (!outbox) {
        link = destination_.open(worker_.CancelFd());
        local.emplace(localPath_, key_);
        outbox.emplace(*local, destination_.name);
      }
      // What the window is told: the outbox's counts with the kind and reason given.
      const auto state = [&](EhrState::Kind kind, std::string reason) {
        EhrState said;
        said.kind = kind;
        said.waiting = outbox->Waiting();
        // The oldest's time of day: a result waits minutes or hours, rarely days.
        const std::string oldest = outbox->OldestWaiting();
        said.oldest = oldest.size() > 11 ? oldest.substr(11) : oldest;
        said.last = outbox->LastDelivered();
        const std::vector<OutboxRefusal> refusals = outbox->Refusals();
        said.refused = static_cast<std::int64_t>(refusals.size());
        if (kind == EhrState::Kind::Unreachable) said.since = lostSince;
        said.reason =
            !reason.empty() || refusals.empty() ? std::move(reason) : refusals.front().reason;
        return said;
      };
      try {
        std::vector<std::int64_t> retries;
        {
          std::lock_guard lock(mutex_);
          retries.swap(retries_);
        }
        // What became of a message sent again is said once, in the state's reason.
        std::string retried;
        for (std::size_t i = 0; i < retries.size(); ++i) {
          try {
            outbox->Retry(retries[i], *link);
            retried = "The EHR took the message " + std::to_string(retries[i]) + ".";
          } catch (const EhrError& error) {
            if (error.GetCause() == EhrError::Cause::Unreachable) {
              // Sent again once the receiver answers.
              std::lock_guard lock(mutex_);
              retries_.insert(retries_.begin(), retries.begin() + static_cast<std::ptrdiff_t>(i),
                              retries.end());
              throw;
            }
            retried = error.what();
          }
        }
        if (!retries.empty()) link->Drop();
        if (outbox->Waiting() > 0) {
          tell_(state(EhrState::Kind::Sending, {}));
          outbox->Send(*link);
          // An idle connection is closed by many receivers: each round takes a new one.
          link->Drop();
        }
        tell_(state(outbox->Waiting() == 0 ? EhrState::Kind::Delivered : EhrState::Kind::Sending,
                    retried));
        lostSince.clear();
        backoff.Succeeded();
      } catch (const EhrError& error) {
        link->Drop();
        if (stop.stop_requested()) break;
        if (error.GetCause() == EhrError::Cause::Unreachable) {
          if (lostSince.empty()) lostSince = LocalNowText("%H:%M");
          tell_(state(EhrState::Kind::Unreachable, error.what()));
        } else {
          tell_(state(EhrState::Kind::Refused, error.what()));
        }
        // A destination that asks for a longer pause is given it.
        next = std::max<std::chrono::milliseconds>(backoff.Failed(), error.RetryAfter());
      }
    } catch (const EhrError& error) {
      // A setting out of range: said, and read again at the next try of a new link.
      tell_({EhrState::Kind::Refused, 0, {}, {}, error.what(), 0, {}});
      next = backoff.Failed();
    } catch (const std::exception& error) {
      // The local file is busy or away for a moment, or the link met what it cannot handle: said,
      // and everything opened afresh at the next try, while the window goes on.
      link.reset();
      outbox.reset();
      local.reset();
      EhrState said = tell_.Told();
      said.kind = EhrState::Kind::Refused;
      said.reason = error.what();
      tell_(said);
      next = backoff.Failed();
    }
    if (worker_.Pause(stop, next, timing_.gather)) break;
  }
}

}  // namespace tessel
