#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "meter/MeterRecord.h"

namespace tessel {

class Database;

// A raw log that cannot be read back: no log of this program, or one cut short.
class BadRawLog : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The records a raw log holds, and where it is damaged ("lines 12 to 20: a hex pair was
// expected"), in the log's order.
struct RawLogContents {
  std::vector<TMeterRecord> records;
  std::vector<std::string> damaged;
};

// What a raw log holds beside what the database holds.
struct RawLogRecovery {
  std::vector<TMeterRecord> missing;  // records neither result table holds, in the log's order
  int logged = 0;                     // records in the log
  int undated = 0;                    // of them, records the import drops for their date
  std::vector<std::string> damaged;   // parts of the log skipped, as RawLogContents says them
};

// The records of a raw log, in the order they were received: its hex dumps are read back into the
// meter's byte stream, which is cut and parsed as the driver does (raw records too short to be a
// record are skipped, as the driver skips them). A damaged part (a write cut short by a full
// disk, say) costs the record it lies in and no other: reading goes on with the next record
// after it, and the part is noted, as is a last record without its end. Throws BadRawLog when
// the text does not begin as a hex dump: no raw log at all.
RawLogContents ReadRawLog(std::string_view log);

// Compares the log's records with the rows of the result table and the history by meter ID,
// measurement date, time text and result lines, counting copies: a result the meter sent twice is
// missing once when the tables hold it once. Records the import would drop for their date are
// counted and never missing. Throws BadRawLog as ReadRawLog, and DatabaseError naming the
// statement.
RawLogRecovery FindMissingRecords(std::string_view log, Database& db);

}  // namespace tessel
