/*
 * Converts between calendar fields, day counts from kEpoch and the system's clock. Encoding checks
 * its ranges and returns nothing for a bad field, while decoding accepts negative values too. The
 * local-time functions rest on the C library's zone rules and use the same encoding and decoding.
 */
#include "shell/DateTime.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace tessel {

namespace {

using namespace std::chrono;

constexpr sys_days kEpoch = year{1899} / December / 30;
constexpr double kMsPerDay = 86400000.0;

}  // namespace

bool IsValidDate(int y, int m, int d) {
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  return year_month_day{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}}
      .ok();
}

// Whole days from kEpoch, negative before it: 1 January 1900 gives 2.
std::optional<TDateTime> TryEncodeDate(int y, int m, int d) {
  if (!IsValidDate(y, m, d)) return std::nullopt;
  const sys_days date =
      year_month_day{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
  return static_cast<double>((date - kEpoch).count());
}

// The fraction of a day, always below 1: 18:00 is 64800 / 86400 = 0.75. A leap second, 60, is
// refused.
std::optional<TDateTime> TryEncodeTime(int hour, int minute, int second, int millisecond) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      millisecond < 0 || millisecond > 999) {
    return std::nullopt;
  }
  return ((hour * 60.0 + minute) * 60.0 + second + millisecond / 1000.0) / 86400.0;
}

void DecodeDateTime(TDateTime value, DateParts& date, TimeParts& time) {
  // Whole milliseconds first, so that 23:59:59.9996 becomes the next day rather than 24:00.
  const auto total = static_cast<std::int64_t>(std::llround(value * kMsPerDay));
  std::int64_t days = total / 86400000;
  std::int64_t ms = total % 86400000;
  // Division truncates toward zero, so a time before kEpoch leaves a negative remainder. For
  // -0.25, days is 0 and ms is -21600000; borrowing a day gives 64800000 and -1, which is 18:00 on
  // 29 December 1899.
  if (ms < 0) {
    ms += 86400000;
    --days;
  }
  const year_month_day ymd{kEpoch + std::chrono::days{days}};
  date = {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
          static_cast<int>(static_cast<unsigned>(ymd.day()))};
  time = {static_cast<int>(ms / 3600000), static_cast<int>(ms / 60000 % 60),
          static_cast<int>(ms / 1000 % 60), static_cast<int>(ms % 1000)};
}

// mktime reads the fields as local time, and localtime_r then tells the offset in force at that
// moment. Milliseconds have no place in std::tm, so they are added afterwards.
std::optional<LocalMoment> ResolveLocalTime(TDateTime local) {
  DateParts date;
  TimeParts time;
  DecodeDateTime(local, date, time);
  std::tm moment{};
  moment.tm_year = date.year - 1900;
  moment.tm_mon = date.month - 1;
  moment.tm_mday = date.day;
  moment.tm_hour = time.hour;
  moment.tm_min = time.minute;
  moment.tm_sec = time.second;
  moment.tm_isdst = -1;  // the zone's rule for that day
  const std::time_t since = std::mktime(&moment);
  std::tm zoned{};
  if (since == -1 || !localtime_r(&since, &zoned)) return std::nullopt;
  // Zones lie within a day of UTC.
  return LocalMoment{static_cast<std::int64_t>(since) * 1000 + time.millisecond,
                     static_cast<int>(zoned.tm_gmtoff / 60 % (24 * 60))};
}

TDateTime Now() {
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  // A clock that reports second 60 is held at 59, since TryEncodeTime would return nothing and the
  // dereference needs a value.
  return *TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
         *TryEncodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59),
                        static_cast<int>(ms));
}

std::string LocalNowText(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64];
  // strftime returns the length written, or 0 when the text does not fit, which gives an empty
  // string.
  return std::string(text, std::strftime(text, sizeof text, format, &local));
}

}  // namespace tessel
