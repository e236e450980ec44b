#pragma once

#include <string>
#include <string_view>

namespace tessel {

// Letter case and digits of the ASCII letters and digits only, whatever the C library's locale:
// the names and tags compared here are English, and meter texts are bytes.

inline bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

inline char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string UpperAscii(std::string_view text);
std::string LowerAscii(std::string_view text);

bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// The text without the blanks and control characters (bytes up to the space) at either end.
std::string_view TrimmedAscii(std::string_view text);

}  // namespace tessel
