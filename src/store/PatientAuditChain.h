#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "shell/UserTextMarks.h"

namespace tessel {

class Database;

// The local audit of results' patients (Patient_Audit) as a chain: each entry keeps a digest of
// itself and of the digest before it (fDigest, SHA-256), so that an entry changed, removed or
// added other than by the program is found, as are entries removed from its end. The chain says
// what happened and repairs nothing.
//
// What it cannot do: the file's owner, who has its key, may write a whole new chain, and a
// portable program folder's key is public. Against the owner, the clinic store's audit, which no
// workstation may change, is the copy that holds.

// Keeps the audit's rules in a file opened for writing: puts back the triggers that refuse to
// change or remove an entry, and gives a file made before the chain its digests, once, in one
// transaction. Call with the patient register present. Throws DatabaseError.
void KeepPatientAudit(Database& db);
// The same within the caller's transaction, whether the rules stand or not.
void ChainPatientAudit(Database& db);

// The digest the next entry is appended with; in the transaction that appends it. Throws
// DatabaseError.
std::string NextAuditDigest(Database& db, const std::string& when, const std::string& user,
                            const std::string& workstation, std::optional<std::int64_t> from,
                            std::optional<std::int64_t> to, const std::string& rows);

// Where the chain is broken.
struct AuditBreak {
  TESSEL_USER_TEXTS(TesselHB)

 public:
  enum class Kind {
    Changed,  // the entry, or one before it, is not as the program wrote it (or was removed)
    Removed,  // entries after the entry were removed
  };
  Kind kind;
  std::int64_t entry;

  // What the user is told, in English, the entry's number to follow.
  const char* English() const;
};

// Walks the chain; nothing when it is whole or the file has no register. Throws DatabaseError.
std::optional<AuditBreak> CheckPatientAudit(Database& db);

}  // namespace tessel
