#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tessel {

// A date and time as days since 30 December 1899, the fraction being the time of day: sums of a
// date and a time of day are plain additions, as the stored results expect.
using TDateTime = double;

struct DateParts {
  int year = 0, month = 0, day = 0;
};
struct TimeParts {
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};

bool IsValidDate(int year, int month, int day);  // Gregorian, years 1 to 9999
std::optional<TDateTime> TryEncodeDate(int year, int month, int day);
std::optional<TDateTime> TryEncodeTime(int hour, int minute, int second, int millisecond);

// Splits a value into its calendar date and time of day, the time rounded to the millisecond.
void DecodeDateTime(TDateTime value, DateParts& date, TimeParts& time);

// Local time has one source in the program: the C library's rules for this computer's zone
// (TZ, else /etc/localtime). Any thread.

// The local date and time now.
TDateTime Now();
// The local time now, written by strftime's format (at most 63 bytes). Any thread.
std::string LocalNowText(const char* format);

// The moment a local date and time names: milliseconds since the Unix epoch, and the zone's
// offset from UTC then, in minutes. A time the clocks skipped is taken as the zone's rules
// place it; nothing when the C library cannot tell.
struct LocalMoment {
  std::int64_t unixMilliseconds;
  int offsetMinutes;
};
std::optional<LocalMoment> ResolveLocalTime(TDateTime local);

}  // namespace tessel
