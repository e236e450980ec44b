#pragma once

// What the EHR's benchmarks share: a local file with a backlog of one patient's results, and the
// link's states as they come.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "ehr/EhrLink.h"
#include "store/PatientAssignments.h"
#include "store/PatientRegister.h"
#include "store/Schema.h"
#include "store/Sqlite.h"

namespace bench {

using namespace tessel;
using namespace std::chrono_literals;

inline constexpr char kKey[] = "Rk4Tq8Wz2Pm";

// Rows of one meter, each with a line per concentration, as a download stores them.
inline void AddRows(Database& db, int rows) {
  Transaction transaction(db);
  Statement row(db,
                "INSERT INTO Result_Log (fPatientID, fMeterID, fDate, fTime_String, fCHOL_s, "
                "fCHOL_v, fCHOL_Unit, fHDL_s, fHDL_v, fHDL_Unit, fTRIG_s, fTRIG_v, fTRIG_Unit, "
                "fLDL_s, fLDL_v, fLDL_Unit, fCHD_s, fCHD_v) VALUES (-1000, 'LP-1', "
                "'2026-11-20 08:05:00.000', '08:05', 'CHOL: 5.17 mmol/L', 5.17, ' mmol/L', "
                "'HDL: 1.32 mmol/L', 1.32, ' mmol/L', 'TRIG: 1.45 mmol/L', 1.45, ' mmol/L', "
                "'LDL: 3.19 mmol/L', 3.19, ' mmol/L', ' 2.1', 2.1)");
  for (int i = 0; i < rows; ++i) {
    row.Reset();
    row.Step();
  }
  transaction.Commit();
}

inline std::vector<std::int64_t> RowsWithoutPatient(Database& db) {
  return PatientAssignments(db, {"bench", "bench"}).RowsWithoutPatient("LP-1");
}

// The link's states as they come, and a wait for one.
class Watched {
 public:
  void Tell(const EhrState& state) {
    std::lock_guard lock(mutex_);
    state_ = state;
    changed_.notify_all();
  }
  // A change is coming: the state told before it no longer counts.
  void Expect() {
    std::lock_guard lock(mutex_);
    state_.kind = EhrState::Kind::Sending;
  }
  // Waits until nothing waits; false after a minute.
  bool AllDelivered() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 60s, [this] {
      return state_.kind == EhrState::Kind::Delivered && state_.waiting == 0;
    });
  }
  EhrState State() {
    std::lock_guard lock(mutex_);
    return state_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  EhrState state_ = Pending();

  static EhrState Pending() {
    EhrState pending;
    pending.kind = EhrState::Kind::Sending;
    return pending;
  }
};

// A new local file at path with rows results of one patient, each given its patient; the
// patient's number.
inline std::int64_t MakeBacklog(const std::string& path, int rows) {
  Database db(path, kKey, true);
  CreateSchema(db);
  Patient anna;
  anna.identifier = "MRN-1";
  anna.system = "urn:example:mrn";
  anna.first = "Anna";
  anna.last = "Schmidt";
  const std::int64_t patient = PatientRegister(db).Add(anna);
  AddRows(db, rows);
  PatientAssignments(db, {"bench", "bench"}).Assign(RowsWithoutPatient(db), patient);
  return patient;
}

}  // namespace bench
