#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/DateTime.h"

namespace tessel {

// How a meter's result line ("HDL: <1.20 mmol/L") and time text are read, by the import that
// stores them and by the exports that give them on.

// The text after the first occurrence of label, untrimmed; the whole line when there is none.
std::string TextAfterLabel(std::string_view line, std::string_view label);

struct ExtractedValue {
  std::string valueText;  // the number's text, as sent ("1.20"); empty when it is no number
  std::string flag;       // what stands before the number, such as "<" or "NA"
};
ExtractedValue ExtractValue(std::string_view line, std::string_view label);

// The unit after a result line's number, leading blanks kept; "NA" and what precedes it dropped.
std::string TrailingUnit(std::string_view line);

// The time of day of a meter's time text as a fraction of a day, whatever this computer's locale:
// a fraction of a second may follow a "." or a ",". Nothing when the text is no time.
std::optional<TDateTime> MeterTimeOfDay(std::string_view text);

}  // namespace tessel
