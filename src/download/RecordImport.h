#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "meter/MeterQueues.h"
#include "shell/DateTime.h"
#include "shell/ResultLine.h"

namespace tessel {

class ResultSet;

// Optional leading blanks, a sign, digits with an optional "." and fraction digits, an optional
// exponent, and nothing else. The decimal point is always ".".
bool IsNumeric(std::string_view text);

// The measurement date of a record's date text (year-month-day by position), or nothing when the
// text is too short, a piece is not a number, or the date does not exist.
std::optional<TDateTime> RecordDate(std::string_view dateText);

// A value text read with "." as the decimal point whatever the user's locale; 0 when it is empty
// or no number.
double ValueOf(const std::string& valueText);

// The record's lines that are stored as received, in the table's order: those of the analytes
// with a display text. The import's error texts quote them, and the raw log's recovery matches
// stored rows by them.
std::vector<std::string_view> WholeLines(const TMeterRecord& record);

struct ImportCounters {
  std::int32_t TransferCount = 0;  // rows stored since the current transfer began
  std::int32_t ReceivedCount = 0;  // rows stored since the result table was last emptied
  std::int32_t DroppedCount = 0;   // records of the current transfer dropped for their date
  // Of the rows the database refused (pending in the result set), those whose records the raw
  // log could not keep either.
  std::int32_t UnloggedPending = 0;
};

// What the import needs around it.
struct ImportContext {
  ResultSet& results;
  ImportCounters& counters;
  std::function<void(const std::string&)> setStatus;
  std::function<TDateTime()> now = Now;
};

// Something a record gave the import to say, in the words the user or the debug log gets.
struct ImportNote {
  enum class Cause {
    DroppedForDate,  // the record was not stored; text is the debug log's line
    DateTimeError,   // the row was stored without its date and time; text is the box's
    ResultsError,    // the row was stored with the results read so far; text is the box's
  };
  Cause cause;
  std::string text;
  std::string date{};  // DroppedForDate: the date as the meter sent it, controls escaped
};

// What an import did that its caller says to the user, once the write is over.
struct ImportReport {
  std::vector<ImportNote> notes;            // in the order of the records
  std::optional<std::string> writeFailure;  // the database's reason when the batch was refused
};

// Moves every queued record into the result set, one row each, and writes them, with any rows an
// earlier call could not write, in one batch; opens the result set first when it is closed.
// Records with a bad date are dropped and counted in DroppedCount. The other counters grow by the
// rows written, and the status text is set after the write. Shows nothing and writes no log
// itself: what a record or the write had to say is in the report. A refused batch leaves its
// rows pending in the set. GUI thread only. Throws DatabaseError when the result set cannot be
// opened (the records stay queued).
ImportReport ImportRecords(TMeterRecordQuery& queue, const ImportContext& context);

}  // namespace tessel
