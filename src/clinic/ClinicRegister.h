#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "store/Outbox.h"
#include "store/PatientRegister.h"

namespace tessel {

class Database;
class PgConnection;

// What a take of the store's patients did.
struct ClinicTaken {
  int patients = 0;  // patients added to or changed in the local register
  int shown = 0;     // of the changed ones, those whom results of the local file have
};

// What a send of the register's share sent.
struct ClinicRegisterSent {
  std::int64_t patients = 0;   // patients added or changed here
  std::int64_t changes = 0;    // changes of rows' patients
  std::int64_t conflicts = 0;  // patients changed here on an older version than the store's
};

// A patient changed here after another workstation changed it in the store: neither change is
// kept over the other until the user chooses.
struct ClinicPatientConflict {
  Patient mine;          // as this workstation has the patient
  Patient theirs;        // as the store has it
  std::int64_t version;  // the store's version of it
};

// The patient register's share of the clinic store. The clinic's patients are known by their
// identifier, unique in the clinic: each patient added or changed here is sent to the store, where
// the last change of a patient, made anywhere, is kept; and every patient the store has is taken
// into this register, so that a patient added at one workstation is found at all. Each change of
// a row's patient made here is sent too, in the order made, as a change of the store's row of the
// same number (ClinicAssignments).
//
// The local file keeps what is still to be sent: Clinic_Patient_Log, filled by triggers of the
// register, whatever program changes it; and in the store's Outbox, how far the log and the audit
// of rows' patients were sent and from which transaction the store's patients are still to be
// read. A file of an older shape has nothing to send or take. One thread; other connections to
// the file may write meanwhile.
class ClinicRegister {
 public:
  // store: the setting that names the clinic store; another store is sent everything. Throws
  // DatabaseError.
  ClinicRegister(Database& local, std::string store);

  // Patients and changes of rows' patients that wait. Throws DatabaseError.
  std::int64_t Waiting();
  // Sends the patients that changed, then the changes of rows' patients, which name rows of the
  // local file file in this workstation's name: the rows must be in the store already. Throws
  // ClinicError (what was confirmed stays sent) or DatabaseError.
  ClinicRegisterSent Send(PgConnection& clinic, const std::string& file);
  // Takes the patients the store gained or changed since the last take into the register; a
  // patient changed here and not yet sent keeps its changes. Throws ClinicError or
  // DatabaseError.
  ClinicTaken Take(PgConnection& clinic);
  // The patients whose change here waits for the user's choice, by identifier. Throws
  // DatabaseError.
  std::vector<ClinicPatientConflict> Conflicts();
  // Settles a conflict: Mine is sent to the store at the next send, over the store's version;
  // Theirs takes the store's into the register. Local only. Throws DatabaseError.
  enum class Choice { Mine, Theirs };
  void Choose(const std::string& identifier, Choice choice);
  // The store lost what it confirmed: every patient, every change of rows' patients and every
  // patient of the store go again, from the next send on. Throws DatabaseError.
  void SendEverythingAgain();

 private:
  std::int64_t LastLogged();
  // The identifiers of the patients changed here and not yet sent.
  std::set<std::string> Unsent();
  // The patients logged above from and up to upTo, by identifier.
  std::vector<Patient> Changed(std::int64_t from, std::int64_t upTo);
  // Sends the patients that changed here, but those changed in the store since this workstation
  // had them, which are kept as conflicts. Returns the conflicts.
  std::int64_t SendPatients(PgConnection& clinic, const std::vector<Patient>& sent);
  std::optional<std::int64_t> VersionOf(const std::string& identifier);
  // The store's versions of patients, by identifier, as this workstation now has them.
  void SetVersions(const std::map<std::string, std::int64_t>& versions);
  void KeepConflict(const ClinicPatientConflict& conflict);
  // Merges patients as the store has them into the register, without logging them to be sent
  // back.
  PatientRegister::Merged MergeTheStores(const std::vector<Patient>& patients);
  // Returns the changes sent.
  std::int64_t SendAssignments(PgConnection& clinic, const std::string& file);
  // Gives the store's rows of the changed patients' results to them again: a corrected identifier
  // takes the results along. Rows that are theirs in the store already are left.
  void KeepTheirResults(PgConnection& clinic, const std::string& file,
                        const std::vector<Patient>& changed);

  Database& local_;
  const std::string store_;
  Outbox marks_;
  bool active_ = false;
};

}  // namespace tessel
