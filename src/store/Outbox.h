#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/Actor.h"
#include "store/Sqlite.h"

namespace tessel {

// What a destination is sent, each kind counted by a number the local file gives in order: the
// result rows by their fID, the register's changes by Clinic_Patient_Log's fSeq, the changes of
// rows' patients by Patient_Audit's fID, the clinic store's transactions its patients are taken
// from, and the revisions of results' patients that an EHR is sent by Result_Revision's fSeq. A
// next kind is one more name here.
enum class OutboxKind { ClinicRows, ClinicPatients, ClinicAssignments, ClinicTakeFrom, EhrResults };

// The kind's name in the local file.
std::string_view OutboxKindName(OutboxKind kind);

// An item a destination refused for its content: kept in the local file, passed over by the send.
struct OutboxRefusal {
  std::int64_t id = 0;
  std::string reason;  // in the destination's words
};

// The local file's side of every send: for one destination (the setting that names it), how far
// each kind was confirmed, when, and which items it refused. A mark moves only once the
// destination confirmed everything up to it, so everything above it waits; a destination not
// sent to yet has every mark at 0. The marks are the file's tables Outbox_Mark, Outbox_Refused,
// Outbox_Delivered and Outbox_Dismissed, which its shape holds (UpgradeLocalFile); making an
// outbox writes nothing.
//
// Every call is one or two statements on the caller's connection, inside the caller's transaction
// when there is one; one thread at a time. Each throws DatabaseError.
class Outbox {
 public:
  Outbox(Database& local, std::string destination);

  // How far the kind was confirmed; 0 when it never was.
  std::int64_t Mark(OutboxKind kind);
  // The local time the kind was last confirmed, "" when it never was.
  std::string ConfirmedAt(OutboxKind kind);
  // Moves the mark up to upTo, unless another sender of this file moved it further meanwhile.
  void Confirm(OutboxKind kind, std::int64_t upTo);
  // Moves the mark back to to (the destination lost what it confirmed) and forgets the refusals
  // above it, so that those items are tried again.
  void Rewind(OutboxKind kind, std::int64_t to);

  // Keeps when the destination acknowledged the item (now), for a kind whose items are shown one
  // by one; the mark is confirmed by the caller.
  void Delivered(OutboxKind kind, std::int64_t id);
  // Keeps an item the destination refused, with its words; the mark is confirmed by the caller.
  void SetAside(OutboxKind kind, std::int64_t id, const std::string& reason);
  // Forgets that the destination refused the item: it took it after all.
  void TakeBack(OutboxKind kind, std::int64_t id);
  // Sets a refused item aside for good: no longer among the refusals, kept with the
  // destination's words and who did it, when; in the caller's transaction. False when the item
  // is not refused.
  bool Dismiss(OutboxKind kind, std::int64_t id, const Actor& actor);
  // The refused items of the kind, in their order.
  std::vector<OutboxRefusal> Refusals(OutboxKind kind);

  // Every destination is sent the kind again from its first item, and its refusals are tried
  // again.
  static void Restart(Database& local, OutboxKind kind);

 private:
  // A statement on the destination's rows of the kind, ?1 and ?2 bound to them.
  Statement Of(OutboxKind kind, std::string_view sql);

  Database& local_;
  const std::string destination_;
};

// The local file's identity in every destination, drawn once (UpgradeLocalFile) and kept in it:
// two files of one workstation number their rows alike, and a destination tells them apart by it.
// Throws DatabaseError, saying so for a file of an older shape than the program's.
std::string LocalFileIdentity(Database& local);
// Draws a new identity in place of was, unless another sender drew one first; returns whether
// this call drew it. Throws DatabaseError.
bool RedrawLocalFileIdentity(Database& local, const std::string& was);

}  // namespace tessel
