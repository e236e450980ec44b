#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "meter/MeterQueues.h"
#include "shell/DateTime.h"

namespace tessel {

class DebugLog;
class MessageBox;
class ResultSet;

// The text after the first occurrence of label, untrimmed; the whole line when there is none.
std::string TextAfterLabel(std::string_view line, std::string_view label);

struct ExtractedValue {
  std::string valueText;  // the number's text, empty when it is no number
  std::string flag;       // what stands before the number, such as "<" or "NA"
};
ExtractedValue ExtractValue(std::string_view line, std::string_view label);

// The unit after a result line's number, leading blanks kept; "NA" and what precedes it dropped.
std::string TrailingUnit(std::string_view line);

// Optional leading blanks, a sign, digits with an optional "." and fraction digits, an optional
// exponent, and nothing else. The decimal point is always ".".
bool IsNumeric(std::string_view text);

// The measurement date of a record's date text (year-month-day by position), or nothing when the
// text is too short, a piece is not a number, or the date does not exist.
std::optional<TDateTime> RecordDate(std::string_view dateText);

// A value text read with "." as the decimal point whatever the user's locale; 0 when it is empty
// or no number.
double ValueOf(const std::string& valueText);

struct ImportCounters {
  std::int32_t TransferCount = 0;  // rows stored since the current transfer began
  std::int32_t ReceivedCount = 0;  // rows stored since the result table was last emptied
  std::int32_t DroppedCount = 0;   // records of the current transfer dropped for their date
};

// What the import needs around it.
struct ImportContext {
  ResultSet& results;
  ImportCounters& counters;
  MessageBox& box;
  DebugLog& log;
  std::function<void(const std::string&)> setStatus;
  std::function<TDateTime()> now = Now;
};

// Moves every queued record into the result set, one row each, and writes them, with any rows an
// earlier call could not write, in one batch; opens the result set first when it is closed.
// Records with a bad date are dropped, noted in the debug log and counted in DroppedCount. The
// other counters grow by the rows written, and the status text is set after the write. GUI thread
// only; not re-entrant (a box it shows must not start another import). Throws DatabaseError when
// the result set cannot be opened (the records stay queued) or the batch cannot be written (its
// rows stay pending in the set).
void ImportRecords(TMeterRecordQuery& queue, const ImportContext& context);

}  // namespace tessel
