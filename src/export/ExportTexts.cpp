/*
 * Makes the short texts an export needs: the text inside a bracket, a date in a named order, and
 * file names stamped with the time. What GetBracketText takes out of a label such as "07-01-14
 * (D-M-Y)" has the form FormatDateByOrder compares with.
 */
#include "export/ExportTexts.h"

#include <cctype>
#include <cstdio>
#include <filesystem>

#include "shell/DateTimeText.h"

namespace tessel {

namespace {

// The time is joined by "_" whatever the separators, so no colon gets into a file name. A stamp
// with a four-digit year and one-character separators has 19 characters, well within text.
std::string Stamp(TDateTime now, const char* dateSeparator, const char* between) {
  DateParts date;
  TimeParts time;
  DecodeDateTime(now, date, time);
  char text[40];
  std::snprintf(text, sizeof text, "%04d%s%02d%s%02d%s%02d_%02d_%02d", date.year, dateSeparator,
                date.month, dateSeparator, date.day, between, time.hour, time.minute, time.second);
  return text;
}

}  // namespace

std::string GetBracketText(std::string_view text) {
  const auto open = text.find('(');
  const auto close = text.find(')');
  // Only the first bracket of each kind counts: "a)b(c)" gives "" although a pair follows, and so
  // does "()".
  if (open == std::string_view::npos || close == std::string_view::npos || close <= open) return "";
  return std::string(text.substr(open + 1, close - open - 1));
}

std::string FormatDateByOrder(std::string_view order, TDateTime date) {
  std::string upper(order);
  for (char& c : upper)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  DateParts parts;
  TimeParts time;
  DecodeDateTime(date, parts, time);
  const std::string d = Padded(parts.day % 100, 2);
  const std::string m = Padded(parts.month % 100, 2);
  const std::string y = Padded(parts.year % 100, 2);
  if (upper == "D-M-Y") return d + "-" + m + "-" + y;
  if (upper == "M-D-Y") return m + "-" + d + "-" + y;
  return y + "-" + m + "-" + d;
}

std::string FirstExportName(TDateTime now) {
  return "OCHOL_" + Stamp(now, "_", "_");
}

std::string SecondExportName(TDateTime now) {
  return "OCHOL" + Stamp(now, "-", " ");
}

std::string ExportFileName(const std::string& chosen, std::string_view extension) {
  // A leading dot is no extension, so ".xlsx" becomes ".xlsx.xlsx", while "a.b" and "a." count as
  // having one and are kept.
  return std::filesystem::path(chosen).extension().empty() ? chosen + std::string(extension)
                                                           : chosen;
}

}  // namespace tessel
