#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "clinic/ClinicRows.h"
#include "shell/Backoff.h"
#include "shell/EventFd.h"
#include "store/PackedGridRows.h"
#include "store/PackedRow.h"

namespace tessel {

// The clinic's history as a window shows it: ClinicRows read on a thread of its own, which owns
// the connections to the store, so that no wait for the network falls on the window. It follows
// new rows: every notice of the store (LISTEN clinic_results) reads the rows again from a new
// snapshot, and so does every new connection after a lost one, since notices sent meanwhile are
// lost. A lost or frozen store is tried again after a pause that doubles up to a limit.
//
// The rows are the GUI thread's: a page not yet held reads as empty rows and is asked for; when it
// has come, the observer is told the rows changed.
class ClinicHistory : public PackedGridRows {
 public:
  using Timing = RetryTiming;

  // setting: [CLINIC] Service. arrived is called on the history's thread whenever rows or a
  // failure wait for Take, and must not call back into the history; it is not called after the
  // destructor has begun. Throws std::system_error when the thread's descriptors cannot be made.
  ClinicHistory(std::string setting, std::function<void()> arrived, Timing timing);
  ClinicHistory(std::string setting, std::function<void()> arrived)
      : ClinicHistory(std::move(setting), std::move(arrived), Timing()) {}
  // Stops the thread, cutting a wait for the store short, and joins it.
  ~ClinicHistory() override;
  ClinicHistory(const ClinicHistory&) = delete;
  ClinicHistory& operator=(const ClinicHistory&) = delete;

  // GUI thread: takes what arrived and tells the observer; true when Patients() changed.
  bool Take();
  // GUI thread: from now on only the rows of the clinic patient with the identifier, or, with
  // nullopt, every row; a change reads the rows again.
  void SetPatient(std::optional<std::string> identifier);
  // GUI thread: the identifiers of the clinic patients that rows have, as last read, sorted.
  const std::vector<std::string>& Patients() const { return patients_; }
  // GUI thread: why the rows could not be read, in libpq's or the server's words; "" once they
  // were.
  const std::string& Failure() const { return failure_; }

  int ShownCount() const override { return rows_; }
  void SetObserver(ResultSetObserver* observer) override { observer_ = observer; }

 private:
  static constexpr std::size_t kPagesKept = 32;

  // What the thread has for the GUI thread, and what the GUI thread asks of it; under mutex_.
  struct Shared {
    int generation = 0;  // of the snapshot read last
    int rows = -1;       // its count, -1 until taken
    std::map<int, std::vector<PackedRow>> pages;
    std::optional<std::string> failure;  // of the last read, which failed
    std::set<int> wanted;                // pages of the generation asked for
    int wantedGeneration = 0;
    std::vector<std::string> patients;   // of the snapshot read last
    std::optional<std::string> patient;  // whose rows are asked for
    bool patientChanged = false;
  };

  void Run(std::stop_token stop);
  // Sleeps until woken, stopped or the pause has passed; true when stopped.
  bool Pause(std::stop_token& stop, std::chrono::milliseconds pause);
  const RowLayout& RowsLayout() const override { return reader_.Layout(); }
  // A row of a page held; a page not held is asked for.
  const PackedRow* Row(int row) const override;

  const std::string setting_;
  const std::function<void()> arrived_;
  const Timing timing_;
  ClinicRows reader_;  // the thread's; its layout is read by both

  mutable std::mutex mutex_;
  mutable Shared shared_;

  // The GUI thread's.
  ResultSetObserver* observer_ = nullptr;
  int generation_ = 0;
  int rows_ = 0;
  mutable std::map<int, std::vector<PackedRow>> held_;
  mutable std::set<int> asked_;
  std::string failure_;
  std::optional<std::string> patient_;
  std::vector<std::string> patients_;

  const EventFd wake_;    // readable when something is asked
  const EventFd cancel_;  // readable once the history stops
  std::jthread thread_;   // last: it starts after the members it uses and stops before them
};

}  // namespace tessel
