/*
 * Links the entries of Patient_Audit by digest and finds where a link breaks. Digest is the one
 * formula: ChainPatientAudit applies it to entries older than the column, NextAuditDigest to a new
 * one, and CheckPatientAudit works it out again from the first entry on and compares. All three go
 * by fID and start from an empty string, so they must agree to the byte. Two triggers refuse
 * updates and deletes once the digests are written.
 */
#include "store/PatientAuditChain.h"

#include "shell/Sha256.h"
#include "store/Sqlite.h"

namespace tessel {

namespace {

// EntryDigest and CheckPatientAudit read these by position, from 0 for fID to 7 for fDigest, so
// the order matters.
constexpr char kColumns[] =
    "fID, fWhen, fUser, fWorkstation, fFromPatient, fToPatient, fRows, fDigest";

// The order and spelling of the fields are part of the stored digests: change either and existing
// chains read as broken. The separator keeps "ab", "c" apart from "a", "bc".
std::string Digest(const std::string& before, const std::string& when, const std::string& user,
                   const std::string& workstation, std::optional<std::int64_t> from,
                   std::optional<std::int64_t> to, const std::string& rows) {
  // Fields apart by a byte no field holds, a missing patient apart from every number.
  const auto patient = [](std::optional<std::int64_t> id) {
    return id ? std::to_string(*id) : std::string("-");
  };
  constexpr char kApart = '\x1f';
  return Sha256Hex(before + kApart + when + kApart + user + kApart + workstation + kApart +
                   patient(from) + kApart + patient(to) + kApart + rows);
}

std::optional<std::int64_t> Patient(const Statement& row, int column) {
  return row.IsNull(column) ? std::nullopt : std::optional(row.Integer(column));
}

// The digest of the entry the statement stands on (kColumns), chained to the one before.
std::string EntryDigest(const std::string& before, const Statement& entries) {
  return Digest(before, entries.Text(1), entries.Text(2), entries.Text(3), Patient(entries, 4),
                Patient(entries, 5), entries.Text(6));
}

bool HasDigests(Database& db) {
  Statement columns(db, "PRAGMA table_info(Patient_Audit)");
  while (columns.Step()) {
    if (columns.Text(1) == "fDigest") return true;
  }
  return false;
}

// Both must stand: with one missing, KeepPatientAudit goes on to write. The count gives a row even
// when it is 0.
bool HasTriggers(Database& db) {
  Statement triggers(db,
                     "SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name IN "
                     "('Patient_Audit_Kept_UPDATE', 'Patient_Audit_Kept_DELETE')");
  triggers.Step();
  return triggers.Integer(0) == 2;
}

}  // namespace

void KeepPatientAudit(Database& db) {
  // A file whose rules stand is not written, so that a reader beside the program never holds its
  // start.
  if (HasDigests(db) && HasTriggers(db)) return;
  Transaction transaction(db);
  ChainPatientAudit(db);
  transaction.Commit();
}

void ChainPatientAudit(Database& db) {
  // The UPDATE below would be refused by its trigger, so that trigger goes first; the loop at the
  // end puts it back.
  if (!HasDigests(db)) {
    // The entries made before the chain are chained as they are, once.
    db.Execute("DROP TRIGGER IF EXISTS Patient_Audit_Kept_UPDATE");
    db.Execute("ALTER TABLE Patient_Audit ADD COLUMN fDigest VARCHAR(64)");
    Statement entries(db, std::string("SELECT ") + kColumns + " FROM Patient_Audit ORDER BY fID");
    Statement chain(db, "UPDATE Patient_Audit SET fDigest = ? WHERE fID = ?");
    std::string digest;
    while (entries.Step()) {
      digest = EntryDigest(digest, entries);
      chain.Reset();
      chain.Bind(1, digest);
      chain.Bind(2, entries.Integer(0));
      chain.Step();
    }
  }
  // Only a missing trigger is made, so this may run on a file that has them. Inserts stay allowed.
  for (const char* change : {"UPDATE", "DELETE"}) {
    db.Execute(std::string("CREATE TRIGGER IF NOT EXISTS Patient_Audit_Kept_") + change +
               " BEFORE " + change +
               " ON Patient_Audit BEGIN SELECT RAISE(ABORT, 'The audit of patients is never "
               "changed or removed.'); END");
  }
}

std::string NextAuditDigest(Database& db, const std::string& when, const std::string& user,
                            const std::string& workstation, std::optional<std::int64_t> from,
                            std::optional<std::int64_t> to, const std::string& rows) {
  // An empty table gives an empty string, the same start the other two walks use. If another entry
  // were appended between this read and the insert, two entries would follow the same one and the
  // chain would break.
  Statement last(db, "SELECT fDigest FROM Patient_Audit ORDER BY fID DESC LIMIT 1");
  const std::string before = last.Step() && !last.IsNull(0) ? last.Text(0) : std::string();
  return Digest(before, when, user, workstation, from, to, rows);
}

std::optional<AuditBreak> CheckPatientAudit(Database& db) {
  {
    Statement table(db,
                    "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'Patient_Audit'");
    if (!table.Step() || !HasDigests(db)) return std::nullopt;
  }
  Statement entries(db, std::string("SELECT ") + kColumns + " FROM Patient_Audit ORDER BY fID");
  std::string digest;
  std::int64_t last = 0;
  while (entries.Step()) {
    last = entries.Integer(0);
    // Goes on from the digest worked out here, not the stored one. With entry 2 of 3 altered the
    // walk stops at 2; with it removed, at 3, whose stored digest was made from entry 2's.
    digest = EntryDigest(digest, entries);
    if (entries.IsNull(7) || entries.Text(7) != digest)
      return AuditBreak{AuditBreak::Kind::Changed, last};
  }
  // The numbers handed out never go back: a number above the last entry was an entry.
  Statement handedOut(db, "SELECT seq FROM sqlite_sequence WHERE name = 'Patient_Audit'");
  // With entries 4 and 5 of 5 removed, seq is 5 and last is 3, so the break is told at 3; with all
  // removed, at 0. An insert rolled back gives its number back too, so it does not look like a
  // removal.
  if (handedOut.Step() && handedOut.Integer(0) > last)
    return AuditBreak{AuditBreak::Kind::Removed, last};
  return std::nullopt;
}

const char* AuditBreak::English() const {
  switch (kind) {
    case AuditBreak::Kind::Changed:
      return USER_TEXT(
          "The audit of results' patients was changed other than by this program, and is kept "
          "as found. The first entry that is not as it was written, or follows one removed:");
    case AuditBreak::Kind::Removed:
      return USER_TEXT(
          "Entries were removed from the end of the audit of results' patients other than by "
          "this program; the rest is kept as found. The last entry left:");
  }
  return "";
}

}  // namespace tessel
