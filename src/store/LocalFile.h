#pragma once

namespace tessel {

class Database;

// The local file's shape beyond the tables the Parts declare, in numbered steps, each kept as
// the file's PRAGMA user_version once it is made:
//   1  the history's indexes by measurement, by meter and by number
//   2  the patient register: identifiers, whose results, the audit
//   3  the audit's chain and the triggers that keep it
//   4  the clinic store's marks of the rows sent and refused, and the file's identity
//   5  the clinic store's marks of the patients and assignments sent, versions and conflicts
//   6  the one outbox: every destination's marks and refusals, those of steps 4 and 5 moved in
//   7  the revisions of results' patients that receivers of results are sent, from the audit on,
//      when a destination acknowledged each, and the refusals set aside for good
//   8  which patients the register took from the EHR, and when it last read each
// A file made before the steps were numbered reads as 0 and may hold some of them already: every
// step takes what it finds.
inline constexpr int kLocalFileShape = 8;

// The shape of the file: its PRAGMA user_version. Throws DatabaseError.
int LocalFileShape(Database& db);

// Brings a file of an earlier shape to the current one in one transaction, and writes nothing to
// a file already of it. Throws DatabaseError, changing nothing, for a file of a newer shape than
// this program knows (in words for the user) or a step that fails. One connection, opened for
// writing.
void UpgradeLocalFile(Database& db);

}  // namespace tessel
