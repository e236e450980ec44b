/*
 * Converts a stored field, a variant of null, integer, float or text, to the type a caller asks
 * for, and converts date-times to and from their database text. Null becomes an empty string or
 * zero, while text that isn't wholly a number throws std::runtime_error. Date reading instead
 * reports failure by returning false, after trying a quick path for the written form and then
 * sscanf.
 */
#include "store/FieldValue.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

namespace tessel {

namespace {

// Merges several lambdas into one visitor, so std::visit picks the one matching the held type; a
// variant type without a matching lambda fails to compile.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// Fifteen significant digits keep 0.1 as "0.1", at the price that some doubles don't read back
// exactly.
std::string FloatText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

// Throws instead of wrapping: 2147483648 is refused, not turned negative. The message quotes
// shown, the value as the caller had it.
std::int32_t Narrow(std::int64_t value, const std::string& shown) {
  if (value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max()) {
    throw std::runtime_error("'" + shown + "' is not a valid integer value");
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace

std::string AsString(const FieldValue& value) {
  return std::visit(
      Overloaded{[](std::monostate) { return std::string(); },
                 [](std::int64_t v) { return std::to_string(v); },
                 [](double v) { return FloatText(v); }, [](const std::string& v) { return v; }},
      value);
}

// A float is rounded with halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
std::int32_t AsInteger(const FieldValue& value) {
  return std::visit(
      Overloaded{[](std::monostate) { return std::int32_t{0}; },
                 [](std::int64_t v) { return Narrow(v, std::to_string(v)); },
                 [](double v) { return Narrow(std::llround(v), FloatText(v)); },
                 [](const std::string& v) {
                   std::int64_t number = 0;
                   const auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), number);
                   // The end check refuses trailing characters: "12 " and "12.5" both throw, since
                   // parsing stops after the 2.
                   if (v.empty() || error != std::errc() || end != v.data() + v.size()) {
                     throw std::runtime_error("'" + v + "' is not a valid integer value");
                   }
                   return Narrow(number, v);
                 }},
      value);
}

double AsFloat(const FieldValue& value) {
  return std::visit(
      Overloaded{[](std::monostate) { return 0.0; },
                 [](std::int64_t v) { return static_cast<double>(v); }, [](double v) { return v; },
                 [](const std::string& v) {
                   double number = 0;
                   // from_chars ignores the C locale, so the decimal separator is a point
                   // everywhere; "1,5" stops at the comma and throws.
                   const auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), number);
                   if (v.empty() || error != std::errc() || end != v.data() + v.size()) {
                     throw std::runtime_error("'" + v + "' is not a valid floating point value");
                   }
                   return number;
                 }},
      value);
}

std::string DateTimeToDbText(TDateTime value) {
  DateParts date;
  TimeParts time;
  DecodeDateTime(value, date, time);
  // The digit writer below has room for four year digits and no sign, so other years go through
  // snprintf, which widens the field.
  if (date.year < 0 || date.year > 9999) {
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", date.year, date.month,
                  date.day, time.hour, time.minute, time.second, time.millisecond);
    return text;
  }
  // Written digit by digit: the import writes one for every row, and a formatted print costs more
  // than the rest of the row.
  std::string text = "0000-00-00 00:00:00.000";
  // end is the index of the field's last digit, and digits are filled from right to left: put(22,
  // 7, 3) writes "007" at 20 to 22.
  const auto put = [&text](std::size_t end, int value, int digits) {
    for (int d = 0; d < digits; ++d, value /= 10)
      text[end - static_cast<std::size_t>(d)] = static_cast<char>('0' + value % 10);
  };
  put(3, date.year, 4);
  put(6, date.month, 2);
  put(9, date.day, 2);
  put(12, time.hour, 2);
  put(15, time.minute, 2);
  put(18, time.second, 2);
  put(22, time.millisecond, 3);
  return text;
}

namespace {

// The fields of the form the program writes, "YYYY-MM-DD HH:MM:SS.mmm", or of its date alone, read
// straight; false for any other text, which sscanf reads as it always did.
bool ReadWrittenForm(std::string_view text, int (&fields)[7], int& read) {
  static constexpr char kForm[] = "dddd-dd-dd dd:dd:dd.ddd";
  // Ten characters are the date alone, 23 the whole form with milliseconds; the shorter text is
  // checked against the start of the same pattern.
  if (text.size() != 10 && text.size() != 23) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kForm[i] == 'd' ? !digit : text[i] != kForm[i]) return false;
  }
  const auto number = [&](std::size_t at, std::size_t digits) {
    int n = 0;
    for (std::size_t i = at; i < at + digits; ++i)
      n = n * 10 + (text[i] - '0');
    return n;
  };
  static constexpr std::size_t kAt[7][2] = {{0, 4},  {5, 2},  {8, 2}, {11, 2},
                                            {14, 2}, {17, 2}, {20, 3}};
  // A date alone fills three fields and leaves the time fields at the zeros the caller set.
  read = text.size() == 10 ? 3 : 7;
  for (int f = 0; f < read; ++f)
    fields[f] = number(kAt[f][0], kAt[f][1]);
  return true;
}

}  // namespace

// On failure value is left as it was.
bool DbTextToDateTime(std::string_view text, TDateTime& value) {
  int fields[7] = {};
  int read = 0;
  if (!ReadWrittenForm(text, fields, read)) {
    // sscanf needs a terminated string, which a string_view doesn't promise, hence the copy.
    read = std::sscanf(std::string(text).c_str(), "%4d-%2d-%2d %2d:%2d:%2d.%3d", &fields[0],
                       &fields[1], &fields[2], &fields[3], &fields[4], &fields[5], &fields[6]);
  }
  const auto [year, month, day, hour, minute, second, millisecond] = fields;
  // Accepts a date alone, taken as midnight, or a date with at least hour and minute: "2024-05-03
  // 14:07" reads five fields and gets zero seconds, while "2024-05-03 14" reads four and is
  // refused.
  if (read != 3 && read < 5) return false;
  const auto date = TryEncodeDate(year, month, day);
  const auto time = TryEncodeTime(hour, minute, second, millisecond);
  if (!date || !time) return false;
  value = *date + *time;
  return true;
}

}  // namespace tessel
