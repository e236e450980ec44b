#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "clinic/ClinicRegister.h"
#include "store/Outbox.h"

namespace tessel {

class Database;
class PgConnection;

// What a send did.
struct ClinicSent {
  std::int64_t rows = 0;        // rows confirmed, those the store held already among them
  std::int64_t refused = 0;     // rows the store refused for their content, set aside by this send
  std::string notice;           // what the user is told once: the file or the store was not as kept
  ClinicRegisterSent patients;  // the register's share sent
  ClinicTaken taken;            // the store's patients taken into the local register
};

// What this workstation has still to send to a clinic store: every row of its result table and
// history numbered above the mark the local file keeps for that store. The local file numbers its
// rows in the order they are committed (one writer, numbers never used again), so a mark is an
// outbox that cannot lose a row; rows move from the result table to the history under their
// numbers. A mark moves only after the store confirmed the rows' COMMIT. The store keys each row
// by (workstation, file, number), the file being an identity drawn for the local file and kept in
// it; a file's rows reach it in their order, a batch per transaction, so it holds them up to a
// number and none beyond (but those it refused). A send starts there: a batch whose answer was
// lost is not sent twice.
//
// Before it trusts what the store holds, a send compares the store's last row of the file with
// the local row of that number. Another row there means that the identity is another file's too
// (a file restored from a backup, a program folder copied after it sent): the file draws a new
// identity and sends its rows under it. A store that holds fewer rows than it confirmed (restored
// from an older dump, another store under the same name) is sent them again, with the patients.
// Each is said once, in ClinicSent::notice.
//
// A row that the store refuses for its content (SQLSTATE classes 22, 23 but 23505, and 54) holds
// no row behind it: the batch is halved until that row stands alone, which is set aside with the
// server's words (Refusals) and passed over.
//
// A send reads a batch from the local file whole and ends the read before it talks to the
// store, so that no write of the program waits for the network. Batches are sized by what the
// link carried in the last one, to about two seconds each.
//
// The patient register's share (ClinicRegister) travels with the rows: after them, so that a
// change of a row's patient finds the row in the store.
//
// The mark and the refusals are the local file's Outbox of the store (kind ClinicRows), the
// identity LocalFileIdentity; making a ClinicOutbox writes nothing. One thread at a time; the
// local connection may be shared with the program's own writes only on that thread.
class ClinicOutbox {
 public:
  // store: the setting that names the clinic store; another store starts from the first row.
  // Throws DatabaseError, saying so for a file of an older shape.
  ClinicOutbox(Database& local, std::string store);

  // Rows that wait. Throws DatabaseError.
  std::int64_t Waiting();
  // Patients and changes of rows' patients that wait. Throws DatabaseError.
  std::int64_t PatientChangesWaiting() { return register_.Waiting(); }
  // Patients changed here and meanwhile in the store, waiting for the user's choice
  // (ClinicRegister::Conflicts). Throws DatabaseError.
  std::int64_t PatientConflicts() {
    return static_cast<std::int64_t>(register_.Conflicts().size());
  }
  // The rows the store refused, in their order. Throws DatabaseError.
  std::vector<OutboxRefusal> Refusals();
  // The local time of the last confirmed send, "" when there was none. Throws DatabaseError.
  std::string LastSent();
  // Sends what waits, at most batch rows at a time, each batch one transaction in the store, then
  // the register's share, and takes the store's patients into the register. Throws ClinicError
  // (the mark stays where the last confirmed batch left it) or DatabaseError.
  ClinicSent Send(PgConnection& clinic, int batch = 20000);

 private:
  // A batch read from the local file: COPY lines, and where each row's line ends.
  struct Batch {
    std::string data;
    std::vector<std::int64_t> ids;
    std::vector<std::size_t> ends;
  };

  // Rows numbered above above and up to upTo.
  std::int64_t Count(std::int64_t above, std::int64_t upTo);
  // The highest number of this file's rows the store holds in this workstation's name.
  std::int64_t Held(PgConnection& clinic);
  // Where the send goes on from, once the store's rows of this file are known to be this file's
  // and those it holds beyond the mark are confirmed.
  std::int64_t Settle(PgConnection& clinic, ClinicSent& sent);
  // Whether the store's row number id of this file is the local row of that number.
  bool SameRow(PgConnection& clinic, std::int64_t id);
  // The highest number at or below mark of a local row that was not set aside, or 0.
  std::int64_t LastKept(std::int64_t mark);
  void NewIdentity();
  void Confirm(std::int64_t last, std::int64_t rows, ClinicSent& sent);
  // Up to rows rows numbered above from, stopping once bytes are read.
  Batch Read(std::int64_t from, int rows, std::size_t bytes);
  // Sends rows first to last of the batch in one COPY, halving it around a refused row.
  void Deliver(PgConnection& clinic, const Batch& batch, std::size_t first, std::size_t last,
               ClinicSent& sent);

  Database& local_;
  std::string store_;
  std::string file_;
  Outbox marks_;
  ClinicRegister register_;
};

}  // namespace tessel
