#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "meter/MeterRecord.h"

namespace tessel {

// Pure functions of their text: any thread; none throws but for std::bad_alloc.

// Splits at each Sep; a text ending in Sep gives no empty last item, and each Sep that directly
// follows another gives an empty item.
std::vector<std::string> SplitText(std::string_view text, std::string_view sep);

// Reorders a D-M-Y or M-D-Y date (tag in any letter case) to year-month-day by position.
std::string NormalizeDate(std::string_view datePart, std::string_view order);

// 1 + the place in kAnalytes of the first label ("CHOL:" gives 1, "CHD:" 6) whose first occurrence
// starts at the line's first or second character; -1 when there is none.
int LabelIndex(std::string_view line);

// The record a raw record gives, or nothing when it has fewer than three lines.
std::optional<TMeterRecord> ParseRecordText(std::string_view raw);

}  // namespace tessel
