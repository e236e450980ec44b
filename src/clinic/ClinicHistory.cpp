/*
 * Reads the store on one thread and passes the results to the GUI thread through shared_, with
 * mutex_ held for the exchange and not while the store is read. SetPatient and Row write what they
 * ask into shared_, then signal wake_; Run picks it up on a later turn. Run puts a snapshot's
 * count or its pages there and calls arrived_, and Take brings them into the GUI thread's own
 * members. A generation number for each snapshot keeps page numbers of one from being used with
 * another.
 */
#include "clinic/ClinicHistory.h"

#include <poll.h>

#include <algorithm>
#include <optional>

#include "clinic/Postgres.h"

namespace tessel {

ClinicHistory::ClinicHistory(std::string setting, std::function<void()> arrived, Timing timing)
    : setting_(std::move(setting)), arrived_(std::move(arrived)), timing_(timing) {
  thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
}

ClinicHistory::~ClinicHistory() {
  // The stop is requested before the signal, so that the thread, once woken by it, finds the
  // request set.
  thread_.request_stop();
  cancel_.Signal();
  thread_.join();
}

// A signal on wake_ ends the pause early too, so a patient chosen during an outage brings the next
// try at once.
bool ClinicHistory::Pause(std::stop_token& stop, std::chrono::milliseconds pause) {
  pollfd wait[2] = {{wake_.Fd(), POLLIN, 0}, {cancel_.Fd(), POLLIN, 0}};
  ::poll(wait, 2, static_cast<int>(pause.count()));
  wake_.Drain();
  return stop.stop_requested();
}

void ClinicHistory::Run(std::stop_token stop) {
  std::optional<PgConnection> reader;
  std::optional<PgConnection> listener;
  Backoff backoff(timing_);
  bool reread = true;
  int generation = 0;
  while (!stop.stop_requested()) {
    try {
      if (!reader) {
        reader.emplace(ClinicConninfo(setting_), timing_.answer, cancel_.Fd());
        listener.emplace(ClinicConninfo(setting_), timing_.answer, cancel_.Fd());
        // Listening begins before the snapshot is read: a row committed in between is in the
        // snapshot or told by a notice, not missed.
        listener->Execute("LISTEN clinic_results");
        reread = true;  // what was told while there was no connection is lost
      }
      {
        std::lock_guard lock(mutex_);
        if (shared_.patientChanged) {
          reader_.SetPatient(shared_.patient);
          shared_.patientChanged = false;
          reread = true;
        }
      }
      if (reread) {
        reader_.Open(*reader);
        std::vector<std::string> patients = reader_.Patients();
        reread = false;
        std::lock_guard lock(mutex_);
        shared_.generation = ++generation;
        shared_.rows = reader_.ShownCount();
        shared_.pages.clear();
        shared_.failure.reset();
        shared_.patients = std::move(patients);
      } else {
        std::set<int> wanted;
        {
          std::lock_guard lock(mutex_);
          if (shared_.wantedGeneration == generation) wanted.swap(shared_.wanted);
        }
        for (const int page : wanted) {
          std::vector<PackedRow> rows = reader_.ReadPage(page);
          std::lock_guard lock(mutex_);
          if (shared_.generation == generation) shared_.pages[page] = std::move(rows);
        }
        if (wanted.empty()) {
          // Nothing is asked: wait for a notice of new rows, or for the next question.
          const bool told = listener->WaitForNotice(wake_.Fd(), std::chrono::minutes(1));
          // Askers write to shared_ before they signal, so draining here loses nothing: the next
          // turn looks there again, and a later signal ends the next wait.
          wake_.Drain();
          reread = told;
          continue;
        }
      }
      backoff.Succeeded();
      arrived_();
    } catch (const ClinicError& error) {
      reader_.Drop();
      reader.reset();
      listener.reset();
      if (stop.stop_requested()) break;
      {
        std::lock_guard lock(mutex_);
        shared_.failure = error.what();
      }
      arrived_();
      if (Pause(stop, backoff.Failed())) break;
    }
  }
  // The rows outlive the thread's connections: they let go of theirs before it goes.
  reader_.Drop();
}

bool ClinicHistory::Take() {
  Shared taken;
  bool patientsChanged = false;
  {
    std::lock_guard lock(mutex_);
    taken.generation = shared_.generation;
    taken.rows = shared_.rows;
    taken.pages.swap(shared_.pages);
    taken.failure = shared_.failure;
    if (taken.generation != generation_) taken.patients = shared_.patients;
  }
  if (taken.failure) failure_ = *taken.failure;
  if (taken.generation != generation_ && taken.rows >= 0) {
    generation_ = taken.generation;
    rows_ = taken.rows;
    patientsChanged = taken.patients != patients_;
    patients_ = std::move(taken.patients);
    held_.clear();
    asked_.clear();
    failure_.clear();
    if (observer_) observer_->Reset();
  }
  for (auto& [number, rows] : taken.pages) {
    asked_.erase(number);
    held_[number] = std::move(rows);
    // The pages farthest from the one shown now go first.
    while (held_.size() > kPagesKept) {
      const int first = held_.begin()->first;
      const int last = held_.rbegin()->first;
      // With pages 0 to 32 held, the arrival of page 30 drops page 0 (30 > 2), and that of page 0
      // drops page 32. The page just stored stays.
      held_.erase(number - first > last - number ? held_.begin() : std::prev(held_.end()));
    }
    if (!observer_) continue;
    // The last page may be partly filled: at 100 rows a page and 250 rows, page 2 tells of rows
    // 200 to 249.
    const int end = std::min(rows_, (number + 1) * ClinicRows::kPageRows);
    for (int row = number * ClinicRows::kPageRows; row < end; ++row)
      observer_->RowChanged(row);
  }
  return patientsChanged;
}

void ClinicHistory::SetPatient(std::optional<std::string> identifier) {
  if (identifier == patient_) return;
  patient_ = identifier;
  {
    std::lock_guard lock(mutex_);
    shared_.patient = std::move(identifier);
    shared_.patientChanged = true;
  }
  wake_.Signal();
}

const PackedRow* ClinicHistory::Row(int row) const {
  if (row < 0 || row >= rows_) return nullptr;
  const int number = row / ClinicRows::kPageRows;
  if (const auto page = held_.find(number); page != held_.end()) {
    const auto at = static_cast<std::size_t>(row % ClinicRows::kPageRows);
    return at < page->second.size() ? &page->second[at] : nullptr;
  }
  // A page is asked for once until it comes or a new generation clears asked_. A request lost with
  // the connection is covered by the latter, since reconnecting reads a new snapshot.
  if (asked_.insert(number).second) {
    {
      std::lock_guard lock(mutex_);
      if (shared_.wantedGeneration != generation_) shared_.wanted.clear();
      shared_.wantedGeneration = generation_;
      shared_.wanted.insert(number);
    }
    wake_.Signal();
  }
  return nullptr;
}

}  // namespace tessel
