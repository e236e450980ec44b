#pragma once

#include <memory>
#include <string>

#include "clinic/ClinicHistory.h"
#include "clinic/ClinicLink.h"

namespace tessel {

// What the clinic store's workers tell the window. Called on their threads, never after the
// station's destructor has begun; none may call back into the station.
class ClinicWatcher {
 public:
  virtual ~ClinicWatcher() = default;
  // The link's state changed.
  virtual void StateChanged(const ClinicState& state) = 0;
  // Patients of the store were added to or changed in the local register; shown: results of the
  // local file have some of them.
  virtual void PatientsTaken(bool shown) = 0;
  // The clinic's history has rows or a failure waiting for ClinicHistory::Take.
  virtual void HistoryArrived() = 0;
};

// The clinic store's parts for one workstation, put together in one place as the download's are:
// the link that sends the local file's rows and takes the store's patients, from the start, and
// the clinic's history, made when first asked for. Everything passed in must outlive the station;
// its workers stop and join when it goes. Throws std::system_error when a worker's descriptors
// cannot be made. GUI thread only.
class ClinicStation {
 public:
  // localPath and key: the workstation's database file; service: [CLINIC] Service.
  ClinicStation(std::string localPath, std::string key, std::string service,
                ClinicWatcher& watcher);

  // Rows were stored: the link looks at once.
  void Wake() { link_.Wake(); }
  // The clinic's history, its worker started at the first call.
  ClinicHistory& History();

 private:
  const std::string service_;
  ClinicWatcher& watcher_;
  ClinicLink link_;
  std::unique_ptr<ClinicHistory> history_;  // stopped first, then the link
};

}  // namespace tessel
