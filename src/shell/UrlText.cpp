/*
 * Percent-encodes text byte by byte, so a character of several UTF-8 bytes becomes several
 * escapes: "é" gives "%C3%A9".
 */
#include "shell/UrlText.h"

#include <cctype>

namespace tessel {

std::string PercentEncoded(std::string_view text, std::string_view kept) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size());
  for (const char c : text) {
    // isalnum needs a non-negative value, and so do the table indexes below.
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~' ||
        kept.find(c) != std::string_view::npos) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0xF];
    }
  }
  return encoded;
}

}  // namespace tessel
