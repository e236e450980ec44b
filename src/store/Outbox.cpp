/*
 * Records in the local file how far each kind of item has reached one destination, and what became
 * of single items on the way. A mark per destination and kind holds the highest confirmed number:
 * Confirm only raises it, Rewind only lowers it. Refused items are kept beside the mark until they
 * are taken back, dismissed by a user or cleared by a rewind or restart. The methods open no
 * transaction, so a caller that needs several changes to stand or fall together must hold one. The
 * two functions at the end read and replace the file's own identity.
 */
#include "store/Outbox.h"

#include <utility>

#include "shell/DateTime.h"
#include "shell/RandomBytes.h"
#include "store/LocalFile.h"
#include "store/Sqlite.h"

namespace tessel {

// These names are stored in the fKind columns, also by the upgrade that fills the outbox. Changing
// one would leave the marks and refusals already stored under the old name unfound.
std::string_view OutboxKindName(OutboxKind kind) {
  switch (kind) {
    case OutboxKind::ClinicRows:
      return "clinic.rows";
    case OutboxKind::ClinicPatients:
      return "clinic.patients";
    case OutboxKind::ClinicAssignments:
      return "clinic.assignments";
    case OutboxKind::ClinicTakeFrom:
      return "clinic.take-from";
    case OutboxKind::EhrResults:
      return "ehr.results";
  }
  return {};
}

Outbox::Outbox(Database& local, std::string destination)
    : local_(local), destination_(std::move(destination)) {}

// Every statement made here must use ?1 for the destination and ?2 for the kind; callers bind
// their own values from 3 on.
Statement Outbox::Of(OutboxKind kind, std::string_view sql) {
  Statement statement(local_, sql);
  statement.Bind(1, destination_);
  statement.Bind(2, OutboxKindName(kind));
  return statement;
}

// A destination without a row reads as 0, the same as the row Confirm first makes, so nothing is
// confirmed yet.
std::int64_t Outbox::Mark(OutboxKind kind) {
  Statement mark = Of(kind, "SELECT fMark FROM Outbox_Mark WHERE fDestination = ?1 AND fKind = ?2");
  return mark.Step() ? mark.Integer(0) : 0;
}

// Empty when there is no row and also when its time is null, as for marks moved in from
// Clinic_Patient_Sent.
std::string Outbox::ConfirmedAt(OutboxKind kind) {
  Statement at = Of(kind, "SELECT fAt FROM Outbox_Mark WHERE fDestination = ?1 AND fKind = ?2");
  return at.Step() && !at.IsNull(0) ? at.Text(0) : std::string();
}

void Outbox::Confirm(OutboxKind kind, std::int64_t upTo) {
  // The file's SQLite has no upsert: the destination's row is made at its first mark.
  Of(kind, "INSERT OR IGNORE INTO Outbox_Mark (fDestination, fKind, fMark) VALUES (?1, ?2, 0)")
      .Step();
  // max keeps a late or repeated confirmation from moving the mark back: with the mark at 120,
  // confirming 100 leaves 120 but still renews the time.
  Statement confirm = Of(kind,
                         "UPDATE Outbox_Mark SET fMark = max(fMark, ?3), fAt = ?4 WHERE "
                         "fDestination = ?1 AND fKind = ?2");
  confirm.Bind(3, upTo);
  confirm.Bind(4, LocalNowText("%Y-%m-%d %H:%M:%S"));
  confirm.Step();
}

// Refusals and deliveries beyond the new position go too, so those items start afresh. Rewinding
// from 120 to 80 sets the mark to 80 and clears the records from 81 on; that of 80 itself stays. A
// position above the mark leaves the mark as it is. Dismissals and the time of the last
// confirmation are kept.
void Outbox::Rewind(OutboxKind kind, std::int64_t to) {
  for (const char* sql :
       {"UPDATE Outbox_Mark SET fMark = min(fMark, ?3) WHERE fDestination = ?1 AND fKind = ?2",
        "DELETE FROM Outbox_Refused WHERE fDestination = ?1 AND fKind = ?2 AND fID > ?3",
        "DELETE FROM Outbox_Delivered WHERE fDestination = ?1 AND fKind = ?2 AND fID > ?3"}) {
    Statement back = Of(kind, sql);
    back.Bind(3, to);
    back.Step();
  }
}

void Outbox::Delivered(OutboxKind kind, std::int64_t id) {
  Statement delivered = Of(kind,
                           "INSERT OR REPLACE INTO Outbox_Delivered (fDestination, fKind, fID, "
                           "fAt) VALUES (?1, ?2, ?3, ?4)");
  delivered.Bind(3, id);
  delivered.Bind(4, LocalNowText("%Y-%m-%d %H:%M:%S"));
  delivered.Step();
}

// An item refused again keeps one row, with the latest reason.
void Outbox::SetAside(OutboxKind kind, std::int64_t id, const std::string& reason) {
  Statement aside = Of(kind,
                       "INSERT OR REPLACE INTO Outbox_Refused (fDestination, fKind, fID, fReason) "
                       "VALUES (?1, ?2, ?3, ?4)");
  aside.Bind(3, id);
  aside.Bind(4, reason);
  aside.Step();
}

void Outbox::TakeBack(OutboxKind kind, std::int64_t id) {
  Statement back =
      Of(kind, "DELETE FROM Outbox_Refused WHERE fDestination = ?1 AND fKind = ?2 AND fID = ?3");
  back.Bind(3, id);
  back.Step();
}

// The dismissal is copied from the refusal itself, reason included, so an item that is not refused
// inserts nothing and gives false.
bool Outbox::Dismiss(OutboxKind kind, std::int64_t id, const Actor& actor) {
  Statement dismiss = Of(kind,
                         "INSERT INTO Outbox_Dismissed (fDestination, fKind, fID, fReason, fWhen, "
                         "fUser, fWorkstation) SELECT fDestination, fKind, fID, fReason, ?4, ?5, "
                         "?6 FROM Outbox_Refused WHERE fDestination = ?1 AND fKind = ?2 AND "
                         "fID = ?3");
  dismiss.Bind(3, id);
  dismiss.Bind(4, LocalNowText("%Y-%m-%d %H:%M:%S"));
  dismiss.Bind(5, actor.user);
  dismiss.Bind(6, actor.workstation);
  dismiss.Step();
  // Must be read before TakeBack, whose own delete would replace the count.
  if (local_.Changes() == 0) return false;
  TakeBack(kind, id);
  return true;
}

std::vector<OutboxRefusal> Outbox::Refusals(OutboxKind kind) {
  Statement refused = Of(kind,
                         "SELECT fID, fReason FROM Outbox_Refused WHERE fDestination = ?1 AND "
                         "fKind = ?2 ORDER BY fID");
  std::vector<OutboxRefusal> refusals;
  while (refused.Step())
    refusals.push_back({refused.Integer(0), refused.Text(1)});
  return refusals;
}

// Unlike Rewind, this takes no destination: the kind starts from 0 for all of them. Dismissals
// stay.
void Outbox::Restart(Database& local, OutboxKind kind) {
  for (const char* sql : {"UPDATE Outbox_Mark SET fMark = 0 WHERE fKind = ?",
                          "DELETE FROM Outbox_Refused WHERE fKind = ?",
                          "DELETE FROM Outbox_Delivered WHERE fKind = ?"}) {
    Statement restart(local, sql);
    restart.Bind(1, OutboxKindName(kind));
    restart.Step();
  }
}

std::string LocalFileIdentity(Database& local) {
  // Clinic_File exists only from shape 4 on, so the shape is checked before the query. The upgrade
  // also puts in its single row, which the Step below relies on.
  if (LocalFileShape(local) < kLocalFileShape) {
    throw DatabaseError(
        "The database file is of an older shape than this program's: open it once with TesselHB "
        "or tessel-dbsetup.");
  }
  Statement kept(local, "SELECT fFileID FROM Clinic_File");
  kept.Step();
  return kept.Text(0);
}

// The identity changes only while it is still the one the caller saw. If two callers pass the same
// old value, the first redraws it and the second matches no row and gets false.
bool RedrawLocalFileIdentity(Database& local, const std::string& was) {
  Statement change(local, "UPDATE Clinic_File SET fFileID = ?2 WHERE fFileID = ?1");
  change.Bind(1, was);
  change.Bind(2, RandomHex(16));
  change.Step();
  return local.Changes() == 1;
}

}  // namespace tessel
