#pragma once

#include <array>
#include <string>
#include <string_view>

#include "shell/DateTime.h"

namespace tessel {

// The process-wide date and time conventions. Fixed once at start-up, before any other thread
// exists, and only read afterwards.
struct FormatSettings {
  char dateSeparator = '/';
  std::string shortDateFormat = "mm/dd/yyyy";
  std::string longDateFormat = "mm/dd/yyyy";
  char timeSeparator = ':';
  std::string longTimeFormat = "hh:nn:ss";
  std::string timeAMString = "AM";
  std::string timePMString = "PM";
  char decimalSeparator = '.';  // the user's locale's
  std::array<std::string, 7> longDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                             "Thursday", "Friday", "Saturday"};
  std::array<std::string, 7> shortDayNames = {"SUN", "MON", "TWE", "WED", "THU", "FRI", "SAT"};
};

// The program's conventions. Written once at start-up, before any other thread starts
// (TDM::DataModuleCreate); read-only afterwards, from any thread (the clinic's history reads the
// decimal separator on its own).
FormatSettings& DateTimeConventions();

// As printf's "%0*d": the sign, then the digits with zeros in front to the width.
std::string Padded(int value, int width);

// Formats with a pattern: yyyy yy (year), mm m (month), dd d (day), hh h (hour), nn n (minute),
// ss s (second), zzz (milliseconds), ddd dddd (day names); "/" and ":" write the separators; an "m"
// right after an hour is the minute; anything else is copied.
std::string FormatDateTime(std::string_view pattern, TDateTime value,
                           const FormatSettings& settings = DateTimeConventions());

// The general text: the short date, then a blank and the long time unless it is 00:00:00.
std::string DateTimeToStr(TDateTime value, const FormatSettings& settings = DateTimeConventions());

// Reads a time of day ("14:05", "2:05 PM", "PM 2:05:09") as a fraction of a day.
bool TryStrToTime(std::string_view text, TDateTime& time,
                  const FormatSettings& settings = DateTimeConventions());

}  // namespace tessel
