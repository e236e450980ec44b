/*
 * Takes a meter's result line apart by searching for characters rather than by fixed columns. A
 * label that is not found never fails: the line is then given back whole.
 */
#include "shell/ResultLine.h"

#include <charconv>

#include "shell/AsciiText.h"
#include "shell/DateTimeText.h"

namespace tessel {

std::string TextAfterLabel(std::string_view line, std::string_view label) {
  const auto at = line.find(label);
  return std::string(at == std::string_view::npos ? line : line.substr(at + label.size()));
}

// For "HDL: <1.20 mmol/L" and the label "HDL:", the flag is "<" and the value text "1.20".
ExtractedValue ExtractValue(std::string_view line, std::string_view label) {
  const auto at = line.find(label);
  if (at == std::string_view::npos) return {std::string(line), {}};
  std::string_view rest = line.substr(at + label.size());
  while (!rest.empty() && rest.front() == ' ')
    rest.remove_prefix(1);
  if (rest.empty()) return {};

  std::size_t start = 0;
  while (start < rest.size() && !IsDigit(rest[start]) && rest[start] != '.')
    ++start;
  ExtractedValue result{{}, std::string(rest.substr(0, start))};
  std::string_view number = rest.substr(start);
  while (!number.empty() && !IsDigit(number.back()) && number.back() != '.') {
    number.remove_suffix(1);
  }
  double value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  // The parse must use up the whole text: "1.2.3" stops at the second point, so valueText stays
  // empty while the flag is kept.
  if (!number.empty() && error == std::errc() && end == number.data() + number.size()) {
    result.valueText = number;
  }
  return result;
}

std::string TrailingUnit(std::string_view line) {
  // The colon counts too, so a line without a number is cut after its label: "HDL: NA mmol/L"
  // leaves " NA mmol/L", then " mmol/L".
  const auto last = line.find_last_of("0123456789.:");
  if (line.empty() || last == line.size() - 1) return {};
  const std::string_view after = last == std::string_view::npos ? line : line.substr(last + 1);
  const auto na = after.find("NA");
  return std::string(na == std::string_view::npos ? after : after.substr(na + 2));
}

std::optional<TDateTime> MeterTimeOfDay(std::string_view text) {
  FormatSettings settings = DateTimeConventions();
  TDateTime time = 0;
  // The settings hold one decimal separator at a time, so the text is tried with each.
  for (const char separator : {'.', ','}) {
    settings.decimalSeparator = separator;
    if (TryStrToTime(text, time, settings)) return time;
  }
  return std::nullopt;
}

}  // namespace tessel
