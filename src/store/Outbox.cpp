#include "store/Outbox.h"

#include <utility>

#include "shell/DateTime.h"
#include "shell/RandomBytes.h"
#include "store/LocalFile.h"
#include "store/Sqlite.h"

namespace tessel {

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
  }
  return {};
}

Outbox::Outbox(Database& local, std::string destination)
    : local_(local), destination_(std::move(destination)) {}

std::int64_t Outbox::Mark(OutboxKind kind) {
  Statement mark(local_, "SELECT fMark FROM Outbox_Mark WHERE fDestination = ? AND fKind = ?");
  mark.Bind(1, destination_);
  mark.Bind(2, OutboxKindName(kind));
  return mark.Step() ? mark.Integer(0) : 0;
}

std::string Outbox::ConfirmedAt(OutboxKind kind) {
  Statement at(local_, "SELECT fAt FROM Outbox_Mark WHERE fDestination = ? AND fKind = ?");
  at.Bind(1, destination_);
  at.Bind(2, OutboxKindName(kind));
  return at.Step() && !at.IsNull(0) ? at.Text(0) : std::string();
}

void Outbox::Confirm(OutboxKind kind, std::int64_t upTo) {
  // The file's SQLite has no upsert: the destination's row is made at its first mark.
  Statement begin(
      local_, "INSERT OR IGNORE INTO Outbox_Mark (fDestination, fKind, fMark) VALUES (?, ?, 0)");
  begin.Bind(1, destination_);
  begin.Bind(2, OutboxKindName(kind));
  begin.Step();
  Statement confirm(local_,
                    "UPDATE Outbox_Mark SET fMark = max(fMark, ?3), fAt = ?4 WHERE fDestination = "
                    "?1 AND fKind = ?2");
  confirm.Bind(1, destination_);
  confirm.Bind(2, OutboxKindName(kind));
  confirm.Bind(3, upTo);
  confirm.Bind(4, LocalNowText("%Y-%m-%d %H:%M:%S"));
  confirm.Step();
}

void Outbox::Rewind(OutboxKind kind, std::int64_t to) {
  Statement back(local_,
                 "UPDATE Outbox_Mark SET fMark = min(fMark, ?3) WHERE fDestination = ?1 AND fKind "
                 "= ?2");
  back.Bind(1, destination_);
  back.Bind(2, OutboxKindName(kind));
  back.Bind(3, to);
  back.Step();
  Statement retry(local_,
                  "DELETE FROM Outbox_Refused WHERE fDestination = ? AND fKind = ? AND fID > ?");
  retry.Bind(1, destination_);
  retry.Bind(2, OutboxKindName(kind));
  retry.Bind(3, to);
  retry.Step();
}

void Outbox::SetAside(OutboxKind kind, std::int64_t id, const std::string& reason) {
  Statement aside(local_,
                  "INSERT OR REPLACE INTO Outbox_Refused (fDestination, fKind, fID, fReason) "
                  "VALUES (?, ?, ?, ?)");
  aside.Bind(1, destination_);
  aside.Bind(2, OutboxKindName(kind));
  aside.Bind(3, id);
  aside.Bind(4, reason);
  aside.Step();
}

std::vector<OutboxRefusal> Outbox::Refusals(OutboxKind kind) {
  Statement refused(local_,
                    "SELECT fID, fReason FROM Outbox_Refused WHERE fDestination = ? AND fKind = ? "
                    "ORDER BY fID");
  refused.Bind(1, destination_);
  refused.Bind(2, OutboxKindName(kind));
  std::vector<OutboxRefusal> refusals;
  while (refused.Step())
    refusals.push_back({refused.Integer(0), refused.Text(1)});
  return refusals;
}

void Outbox::Restart(Database& local, OutboxKind kind) {
  for (const char* sql : {"UPDATE Outbox_Mark SET fMark = 0 WHERE fKind = ?",
                          "DELETE FROM Outbox_Refused WHERE fKind = ?"}) {
    Statement restart(local, sql);
    restart.Bind(1, OutboxKindName(kind));
    restart.Step();
  }
}

std::string LocalFileIdentity(Database& local) {
  if (LocalFileShape(local) < kLocalFileShape) {
    throw DatabaseError(
        "The database file is of an older shape than this program's: open it once with TesselHB "
        "or tessel-dbsetup.");
  }
  Statement kept(local, "SELECT fFileID FROM Clinic_File");
  kept.Step();
  return kept.Text(0);
}

bool RedrawLocalFileIdentity(Database& local, const std::string& was) {
  Statement change(local, "UPDATE Clinic_File SET fFileID = ?2 WHERE fFileID = ?1");
  change.Bind(1, was);
  change.Bind(2, RandomHex(16));
  change.Step();
  return local.Changes() == 1;
}

}  // namespace tessel
