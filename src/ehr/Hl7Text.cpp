/*
 * Turns text and local times into the forms that HL7 v2 fields take. Escaping walks the input once
 * and writes to a new string, so the backslashes it adds are not escaped again.
 */
#include "ehr/Hl7Text.h"

#include <cstdio>
#include <cstdlib>

namespace tessel {

std::string Hl7Escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '|':
        out += "\\F\\";
        break;
      case '^':
        out += "\\S\\";
        break;
      case '~':
        out += "\\R\\";
        break;
      case '\\':
        out += "\\E\\";
        break;
      case '&':
        out += "\\T\\";
        break;
      case '\r':
        out += "\\X0D\\";
        break;
      case '\n':
        out += "\\X0A\\";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string Hl7DateTime(TDateTime local, bool time) {
  DateParts date;
  TimeParts parts;
  DecodeDateTime(local, date, parts);
  char text[32];
  if (!time) {
    std::snprintf(text, sizeof text, "%04d%02d%02d", date.year, date.month, date.day);
    return text;
  }
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", date.year, date.month, date.day,
                parts.hour, parts.minute, parts.second);
  const auto moment = ResolveLocalTime(local);
  if (!moment) return text;
  // The sign is written apart from the digits, because dividing -30 by 60 gives 0 and would lose
  // it. An offset of -210 minutes gives '-', 210 / 60 = 3 and 210 % 60 = 30, so "-0330".
  const int offset = moment->offsetMinutes;
  char zone[16];
  std::snprintf(zone, sizeof zone, "%c%02d%02d", offset < 0 ? '-' : '+', std::abs(offset) / 60,
                std::abs(offset) % 60);
  return text + std::string(zone);
}

}  // namespace tessel
