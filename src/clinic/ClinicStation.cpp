/*
 * Joins the link, made with the station, and the history, made on first request, and passes their
 * events to one watcher.
 */
#include "clinic/ClinicStation.h"

#include <utility>

namespace tessel {

// service_ is declared before link_, so it is already filled when link_ reads it; the parameter is
// moved from by then.
ClinicStation::ClinicStation(std::string localPath, std::string key, std::string service,
                             ClinicWatcher& watcher)
    : service_(std::move(service)),
      watcher_(watcher),
      link_(
          std::move(localPath), std::move(key), service_,
          [&watcher](const ClinicState& state) { watcher.StateChanged(state); },
          ClinicLink::Timing(), [&watcher](bool shown) { watcher.PatientsTaken(shown); }) {}

ClinicHistory& ClinicStation::History() {
  if (!history_) {
    history_ = std::make_unique<ClinicHistory>(service_, [this] { watcher_.HistoryArrived(); });
  }
  return *history_;
}

}  // namespace tessel
