#pragma once

#include <stdexcept>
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

// What a raw log holds beside what the database holds.
struct RawLogRecovery {
  std::vector<TMeterRecord> missing;  // records neither result table holds, in the log's order
  int logged = 0;                     // records in the log
  int undated = 0;                    // of them, records the import drops for their date
};

// The records of a raw log, in the order they were received: its hex dumps are read back into the
// meter's byte stream, which is cut and parsed as the driver does (raw records too short to be a
// record are skipped, as the driver skips them). Throws BadRawLog when the text is no sequence of
// hex dumps or ends inside a record.
std::vector<TMeterRecord> RawLogRecords(std::string_view log);

// Compares the log's records with the rows of the result table and the history by meter ID,
// measurement date, time text and result lines, counting copies: a result the meter sent twice is
// missing once when the tables hold it once. Records the import would drop for their date are
// counted and never missing. Throws BadRawLog as RawLogRecords, and DatabaseError naming the
// statement.
RawLogRecovery FindMissingRecords(std::string_view log, Database& db);

}  // namespace tessel
