#include "meter/HexDump.h"

#include <algorithm>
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

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a dump from its start, one line of hex pairs and the line of characters under it at a
// time.
class DumpReader {
 public:
  explicit DumpReader(std::string_view dump) : dump_(dump) {}

  std::string Bytes() {
    std::string bytes;
    std::size_t lineStart = 0;  // of the current hex line, in bytes
    while (at_ < dump_.size()) {
      bytes += Pair();
      const std::size_t size = bytes.size();
      if (size - lineStart >= 2 && bytes[size - 2] == '\r' && bytes[size - 1] == '\n') {
        ReadCharacters(std::string_view(bytes).substr(lineStart, size - 2 - lineStart));
        lineStart = size;
      }
    }
    return bytes;
  }

 private:
  char Pair() {
    if (at_ + 3 > dump_.size()) Fail("the file ends inside a hex pair");
    const int high = HexDigit(dump_[at_]), low = HexDigit(dump_[at_ + 1]);
    if (high < 0 || low < 0 || dump_[at_ + 2] != ' ') Fail("a hex pair was expected");
    at_ += 3;
    return static_cast<char>(high * 16 + low);
  }

  // The line of characters under a line's hex pairs. It shows the bytes of the line's own dump
  // only: the pairs may begin with bytes a dump before left after its last CR LF.
  void ReadCharacters(std::string_view line) {
    for (std::size_t shown = line.size();; --shown) {
      std::string expected = "\r\n ";
      for (const char c : line.substr(line.size() - shown)) {
        expected += c;
        expected += "  ";
      }
      expected += "\r\n";
      if (dump_.substr(at_, expected.size()) == expected) {
        at_ += expected.size();
        return;
      }
      if (shown == 0) break;
    }
    if (dump_.substr(at_, 3) != "\r\n ") {
      Fail(at_ + 3 > dump_.size() ? "the file ends inside a line"
                                  : "the lines are not those of a hex dump");
    }
    at_ += 3;
    Fail(dump_.find("\r\n", at_) == std::string_view::npos
             ? "the file ends inside a line"
             : "the characters differ from the hex pairs");
  }

  [[noreturn]] void Fail(const char* what) const {
    const auto line =
        std::count(dump_.begin(), dump_.begin() + static_cast<std::ptrdiff_t>(at_), '\n') + 1;
    throw NotAHexDump(std::string(what) + " (line " + std::to_string(line) + ")");
  }

  std::string_view dump_;
  std::size_t at_ = 0;
};

}  // namespace

std::string HexDumpBytes(std::string_view dump) {
  return DumpReader(dump).Bytes();
}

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
