/*
 * Folds letter case, compares and trims byte by byte against fixed ASCII ranges, so bytes from
 * 0x80 up keep their value.
 */
#include "shell/AsciiText.h"

#include <algorithm>

namespace tessel {

std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    c = LowerAscii(c);
  return lower;
}

std::string UpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

std::string_view TrimmedAscii(std::string_view text) {
  // The cast matters where char is signed: without it a UTF-8 byte such as 0xC3 would be negative,
  // count as blank and be cut off.
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!text.empty() && blank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && blank(text.back()))
    text.remove_suffix(1);
  return text;
}

}  // namespace tessel
