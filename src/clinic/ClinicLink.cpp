#include "clinic/ClinicLink.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "clinic/ClinicOutbox.h"
#include "clinic/Postgres.h"
#include "shell/DateTime.h"
#include "store/Sqlite.h"

namespace tessel {

ClinicLink::ClinicLink(std::string localPath, std::string key, std::string setting,
                       std::function<void(const ClinicState&)> tell, Timing timing,
                       std::function<void(bool shown)> took)
    : localPath_(std::move(localPath)),
      key_(std::move(key)),
      setting_(std::move(setting)),
      took_(std::move(took)),
      timing_(timing),
      tell_(std::move(tell)) {
  worker_.Start([this](std::stop_token stop) { Run(stop); });
}

void ClinicLink::Run(std::stop_token stop) {
  std::optional<Database> local;
  std::optional<ClinicOutbox> outbox;
  std::optional<PgConnection> clinic;
  Backoff backoff(timing_.retry);
  std::string lostSince;
  while (!stop.stop_requested()) {
    std::chrono::milliseconds next = timing_.look;
    try {
      if (!outbox) {
        local.emplace(localPath_, key_);
        outbox.emplace(*local, setting_);
      }
      std::int64_t waiting = outbox->Waiting();
      const auto refusals = [&] {
        const std::vector<OutboxRefusal> refused = outbox->Refusals();
        return std::pair(static_cast<std::int64_t>(refused.size()),
                         refused.empty() ? std::string()
                                         : "Row " + std::to_string(refused.front().id) + ": " +
                                               refused.front().reason);
      };
      try {
        if (!clinic)
          clinic.emplace(ClinicConninfo(setting_), timing_.retry.answer, worker_.CancelFd());
        if (waiting > 0) {
          const auto [refused, why] = refusals();
          tell_(
              {ClinicState::Kind::Sending, waiting, {}, why, refused, {}, tell_.Told().conflicts});
        }
        // Sent even when nothing waits: it takes the patients other workstations added.
        const ClinicSent sent = outbox->Send(*clinic);
        if (sent.taken.patients > 0 && took_) took_(sent.taken.shown > 0);
        waiting = outbox->Waiting();
        const auto [refused, why] = refusals();
        tell_({waiting == 0 ? ClinicState::Kind::Connected : ClinicState::Kind::Sending,
               waiting,
               {},
               why,
               refused,
               sent.notice,
               outbox->PatientConflicts()});
        lostSince.clear();
        backoff.Succeeded();
      } catch (const ClinicError& error) {
        clinic.reset();
        if (stop.stop_requested()) break;
        // What waits now: the batches confirmed before the failure are sent.
        waiting = outbox->Waiting();
        const std::int64_t refused = refusals().first;
        if (error.GetCause() == ClinicError::Cause::Unreachable) {
          if (lostSince.empty()) lostSince = LocalNowText("%H:%M");
          tell_({ClinicState::Kind::Unreachable,
                 waiting,
                 lostSince,
                 error.what(),
                 refused,
                 {},
                 tell_.Told().conflicts});
        } else {
          tell_({ClinicState::Kind::Refused,
                 waiting,
                 {},
                 error.what(),
                 refused,
                 {},
                 tell_.Told().conflicts});
        }
        next = backoff.Failed();
      }
    } catch (const DatabaseError& error) {
      // The local file is busy or away for a moment: it is opened afresh at the next try.
      outbox.reset();
      local.reset();
      tell_({ClinicState::Kind::Refused,
             tell_.Told().waiting,
             {},
             error.what(),
             tell_.Told().refused,
             {},
             tell_.Told().conflicts});
      next = backoff.Failed();
    }
    // A transfer stores its records one at a time: one send takes those of a moment together,
    // instead of one send, with its writes to the local file, for each record.
    if (worker_.Pause(stop, next, timing_.gather)) break;
  }
}

}  // namespace tessel
