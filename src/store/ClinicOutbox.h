#pragma once

#include <cstdint>
#include <string>

#include "store/ClinicRegister.h"

namespace tessel {

class Database;
class PgConnection;

// What a send did.
struct ClinicSent {
  std::int64_t rows = 0;  // rows confirmed, those the store held already among them
  ClinicTaken taken;      // the store's patients taken into the local register
};

// What this workstation has still to send to a clinic store: every row of its result table and
// history numbered above the mark the local file keeps for that store. The local file numbers its
// rows in the order they are committed (one writer, numbers never used again), so a mark is an
// outbox that cannot lose a row; rows move from the result table to the history under their
// numbers. A mark moves only after the store confirmed the rows' COMMIT. The store keys each row
// by (workstation, file, number), the file being an identity drawn for the local file and kept in
// it; a file's rows reach it in their order, a batch per transaction, so it holds them up to a
// number and none beyond. A send starts there: a batch whose answer was lost is not sent twice.
//
// The patient register's share (ClinicRegister) travels with the rows: after them, so that a
// change of a row's patient finds the row in the store.
//
// The local file gains the tables Clinic_Sent and Clinic_File only when a clinic store is named.
// One thread at a time; the local connection may be shared with the program's own writes only on
// that thread.
class ClinicOutbox {
 public:
  // store: the setting that names the clinic store; another store starts from the first row.
  // Throws DatabaseError, or std::system_error when the file's identity cannot be drawn.
  ClinicOutbox(Database& local, std::string store);

  // Rows that wait. Throws DatabaseError.
  std::int64_t Waiting();
  // Patients and changes of rows' patients that wait. Throws DatabaseError.
  std::int64_t PatientChangesWaiting() { return register_.Waiting(); }
  // The local time of the last confirmed send, "" when there was none. Throws DatabaseError.
  std::string LastSent();
  // Sends what waits, batch rows at a time, each batch one transaction in the store, then the
  // register's share, and takes the store's patients into the register. Throws ClinicError (the
  // mark stays where the last confirmed batch left it) or DatabaseError.
  ClinicSent Send(PgConnection& clinic, int batch = 20000);

 private:
  std::int64_t Mark();
  // Rows numbered above above and up to upTo.
  std::int64_t Count(std::int64_t above, std::int64_t upTo);
  // The highest number of this file's rows the store holds in this workstation's name.
  std::int64_t Held(PgConnection& clinic);

  Database& local_;
  std::string store_;
  std::string file_;
  ClinicRegister register_;
};

}  // namespace tessel
