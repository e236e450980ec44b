/*
 * Writes date-time values as text by a letter pattern and reads a time of day back from text, both
 * under one FormatSettings. FormatDateTime splits the value once, then walks the pattern run by
 * run; DateTimeToStr joins a date and a time made that way. TryStrToTime drives a TimeScanner,
 * whose position only moves forward, and sets its result only when the whole text fits.
 */
#include "shell/DateTimeText.h"

#include <algorithm>
#include <cmath>

#include "shell/AsciiText.h"

namespace tessel {

FormatSettings& DateTimeConventions() {
  // Built on the first call; the language guards that construction against other threads, but not
  // later writes through the reference.
  static FormatSettings settings;
  return settings;
}

std::string Padded(int value, int width) {
  const bool negative = value < 0;
  // Widened before negating, since the lowest int has no positive counterpart. The sign counts
  // towards the width: -5 in width 3 gives "-05".
  std::string text = std::to_string(negative ? -static_cast<long long>(value) : value);
  const auto digits = static_cast<std::size_t>(std::max(width - (negative ? 1 : 0), 0));
  if (text.size() < digits) text.insert(0, digits - text.size(), '0');
  if (negative) text.insert(text.begin(), '-');
  return text;
}

namespace {

// Counts the same letter in either case from at, which must lie inside the text; the result is at
// least 1, so the caller's walk always advances.
std::size_t RunLength(std::string_view text, std::size_t at) {
  std::size_t n = 1;
  const char c = LowerAscii(text[at]);
  while (at + n < text.size() && LowerAscii(text[at + n]) == c) {
    ++n;
  }
  return n;
}

}  // namespace

std::string FormatDateTime(std::string_view pattern, TDateTime value,
                           const FormatSettings& settings) {
  DateParts date;
  TimeParts time;
  DecodeDateTime(value, date, time);
  // Day 0 was a Saturday: (0 + 6) % 7 = 6. The second "+ 7) % 7" keeps the index in range for days
  // before it, where % gives a negative remainder.
  const auto weekday = static_cast<std::size_t>(
      ((static_cast<long long>(std::floor(value)) + 6) % 7 + 7) % 7);  // 0 is Sunday
  std::string out;
  bool afterHour = false;
  for (std::size_t at = 0; at < pattern.size();) {
    const char c = LowerAscii(pattern[at]);
    const std::size_t n = RunLength(pattern, at);
    std::size_t used = n;
    // A number written in full width for the longest run of its letter, else without padding.
    const auto number = [&](int value, std::size_t longest) {
      // Letters beyond the longest run stay in the pattern and start a run of their own. For 7
      // milliseconds "zzz" gives "007" and "z" gives "7".
      used = std::min(n, longest);
      out += used == longest ? Padded(value, static_cast<int>(longest)) : std::to_string(value);
    };
    switch (c) {
      case 'y':
        out += n <= 2 ? Padded(date.year % 100, 2) : Padded(date.year, 4);
        break;
      case 'm':
        number(afterHour ? time.minute : date.month, 2);
        break;
      case 'd':
        if (n >= 3) {
          used = std::min<std::size_t>(n, 4);
          out += used == 4 ? settings.longDayNames[weekday] : settings.shortDayNames[weekday];
        } else {
          number(date.day, 2);
        }
        break;
      case 'h':
        number(time.hour, 2);
        break;
      case 'n':
        number(time.minute, 2);
        break;
      case 's':
        number(time.second, 2);
        break;
      case 'z':
        number(time.millisecond, 3);
        break;
      default:
        // Separators and literals keep an hour's claim on the next "m", as in "hh:mm".
        out += c == '/' ? settings.dateSeparator : c == ':' ? settings.timeSeparator : pattern[at];
        // Skips the update of afterHour below, which is what lets the hour's claim outlive the
        // separator.
        ++at;
        continue;
    }
    afterHour = c == 'h';
    at += used;
  }
  return out;
}

std::string DateTimeToStr(TDateTime value, const FormatSettings& settings) {
  DateParts date;
  TimeParts time;
  DecodeDateTime(value, date, time);
  std::string text = FormatDateTime(settings.shortDateFormat, value, settings);
  // Tests the decoded parts, so a remainder that rounds to zero milliseconds adds no time, while
  // 500 milliseconds past midnight does.
  if (time.hour != 0 || time.minute != 0 || time.second != 0 || time.millisecond != 0) {
    text += ' ' + FormatDateTime(settings.longTimeFormat, value, settings);
  }
  return text;
}

namespace {

// Reads a time text left to right; every step skips the blanks in front of what it reads.
class TimeScanner {
 public:
  TimeScanner(std::string_view text, const FormatSettings& settings)
      : text_(text), settings_(settings) {}

  // 0 for AM, 12 for PM, -1 when no designator stands here.
  int Designator() {
    SkipBlanks();
    // The configured names are tried before the English ones. An empty name is passed over, as it
    // would match at every position.
    for (const auto& [name, offset] : {std::pair<std::string_view, int>{settings_.timeAMString, 0},
                                       {"AM", 0},
                                       {settings_.timePMString, 12},
                                       {"PM", 12}}) {
      if (!name.empty() && text_.size() - at_ >= name.size() &&
          EqualsIgnoreCase(text_.substr(at_, name.size()), name)) {
        at_ += name.size();
        return offset;
      }
    }
    return -1;
  }

  bool Number(int& value) {
    SkipBlanks();
    if (at_ >= text_.size() || !IsDigit(text_[at_])) return false;
    value = 0;
    // Stopping once the value reaches 1000 keeps it below 10000, so a long row of digits cannot
    // overflow; the digits left over make the caller's next step fail.
    while (at_ < text_.size() && IsDigit(text_[at_]) && value < 1000) {
      value = value * 10 + (text_[at_++] - '0');
    }
    return true;
  }

  bool Separator(char separator) {
    SkipBlanks();
    if (at_ < text_.size() && text_[at_] == separator) {
      ++at_;
      return true;
    }
    return false;
  }

  bool AtEnd() {
    SkipBlanks();
    return at_ == text_.size();
  }

 private:
  void SkipBlanks() {
    while (at_ < text_.size() && text_[at_] == ' ')
      ++at_;
  }

  std::string_view text_;
  const FormatSettings& settings_;
  std::size_t at_ = 0;
};

}  // namespace

bool TryStrToTime(std::string_view text, TDateTime& time, const FormatSettings& settings) {
  TimeScanner scan(text, settings);
  int designator = scan.Designator();
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  if (!scan.Number(hour)) return false;
  // Minutes, seconds and milliseconds are each optional, but a separator demands a number after
  // it: "14" passes, "14:" does not.
  if (scan.Separator(settings.timeSeparator)) {
    if (!scan.Number(minute)) return false;
    if (scan.Separator(settings.timeSeparator)) {
      if (!scan.Number(second)) return false;
      if (scan.Separator(settings.decimalSeparator) && !scan.Number(millisecond)) return false;
    }
  }
  // Looked for at the end only when none stood in front, so "AM 2:05 PM" leaves text over and is
  // refused.
  if (designator < 0) designator = scan.Designator();
  if (!scan.AtEnd()) return false;
  if (designator >= 0) {
    if (hour < 1 || hour > 12) return false;
    // The remainder turns 12 into 0 before the offset is added: 12 AM becomes 0, 12 PM 12 and 2 PM
    // 14.
    hour = hour % 12 + designator;
  }
  const auto value = TryEncodeTime(hour, minute, second, millisecond);
  if (!value) return false;
  time = *value;
  return true;
}

}  // namespace tessel
