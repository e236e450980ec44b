#include "meter/HexDump.h"

#include <array>
#include <cstring>

namespace tessel {

namespace {

// "00 " to "FF ", three characters for each byte value.
constexpr std::array<char, 256 * 3> kHexTable = [] {
  constexpr char digits[] = "0123456789ABCDEF";
  std::array<char, 256 * 3> table{};
  for (std::size_t byte = 0; byte < 256; ++byte) {
    table[byte * 3] = digits[byte >> 4];
    table[byte * 3 + 1] = digits[byte & 0x0F];
    table[byte * 3 + 2] = ' ';
  }
  return table;
}();

char* WriteHex(char* to, std::string_view bytes) {
  for (const char c : bytes) {
    std::memcpy(to, &kHexTable[static_cast<unsigned char>(c) * 3], 3);
    to += 3;
  }
  return to;
}

}  // namespace

std::string HexDumpText(std::string_view text) {
  // At most 3 bytes of hex and 3 of characters per byte, and 5 of line breaks per line (a line
  // has at least its CR LF). Written line by line through a pointer: every record passes here.
  std::string out(text.size() * 6 + text.size() / 2 * 5 + 8, '\0');
  char* to = out.data();
  std::size_t lineStart = 0;
  for (std::size_t end = text.find("\r\n"); end != std::string_view::npos;
       end = text.find("\r\n", end + 1)) {
    to = WriteHex(to, text.substr(lineStart, end + 2 - lineStart));
    std::memcpy(to, "\r\n ", 3);
    to += 3;
    for (const char c : text.substr(lineStart, end - lineStart)) {
      to[0] = c;
      to[1] = ' ';
      to[2] = ' ';
      to += 3;
    }
    std::memcpy(to, "\r\n", 2);
    to += 2;
    lineStart = end + 2;
  }
  to = WriteHex(to, text.substr(lineStart));
  out.resize(static_cast<std::size_t>(to - out.data()));
  return out;
}

}  // namespace tessel
