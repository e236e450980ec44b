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

}  // namespace

std::size_t HexDumpReader::Line() {
  const std::size_t to = std::min(at_, dump_.size());
  if (to < counted_) {
    counted_ = 0;
    lines_ = 1;
  }
  lines_ +=
      static_cast<std::size_t>(std::count(dump_.begin() + static_cast<std::ptrdiff_t>(counted_),
                                          dump_.begin() + static_cast<std::ptrdiff_t>(to), '\n'));
  counted_ = to;
  return lines_;
}

std::string HexDumpReader::NextLine() {
  std::string bytes;
  while (at_ < dump_.size()) {
    bytes += Pair();
    const std::size_t size = bytes.size();
    if (size >= 2 && bytes[size - 2] == '\r' && bytes[size - 1] == '\n') {
      ReadCharacters(std::string_view(bytes).substr(0, size - 2));
      break;
    }
  }
  return bytes;
}

void HexDumpReader::SkipToNextPairs() {
  for (auto end = dump_.find("\r\n", at_); end != std::string_view::npos;
       end = dump_.find("\r\n", end + 1)) {
    if (end + 2 < dump_.size() && HexDigit(dump_[end + 2]) >= 0) {
      at_ = end + 2;
      return;
    }
  }
  at_ = dump_.size();
}

char HexDumpReader::Pair() {
  if (at_ + 3 > dump_.size()) Fail("the file ends inside a hex pair");
  const int high = HexDigit(dump_[at_]), low = HexDigit(dump_[at_ + 1]);
  if (high < 0 || low < 0 || dump_[at_ + 2] != ' ') Fail("a hex pair was expected");
  at_ += 3;
  return static_cast<char>(high * 16 + low);
}

// The line of characters under a line's hex pairs. It shows the bytes of the line's own dump
// only: the pairs may begin with bytes a dump before left after its last CR LF. Each character
// stands in three places, itself and two blanks, and the line ends in CR LF where a character
// would have a blank: how many are shown can be read off in one pass.
void HexDumpReader::ReadCharacters(std::string_view line) {
  const std::size_t start = at_ + 3;
  std::size_t shown = 0;
  while (shown < line.size() && Holds(start + shown * 3 + 1, "  "))
    ++shown;
  const std::size_t end = start + shown * 3;
  bool same = Holds(at_, "\r\n ") && Holds(end, "\r\n");
  const std::string_view tail = line.substr(line.size() - shown);
  for (std::size_t i = 0; same && i < shown; ++i)
    same = dump_[start + i * 3] == tail[i];
  if (same) {
    at_ = end + 2;
    return;
  }
  if (!Holds(at_, "\r\n ")) {
    Fail(at_ + 3 > dump_.size() ? "the file ends inside a line"
                                : "the lines are not those of a hex dump");
  }
  at_ += 3;
  Fail(dump_.find("\r\n", at_) == std::string_view::npos
           ? "the file ends inside a line"
           : "the characters differ from the hex pairs");
}

bool HexDumpReader::Holds(std::size_t at, std::string_view text) const {
  return at <= dump_.size() && dump_.substr(at, text.size()) == text;
}

void HexDumpReader::Fail(const char* what) {
  throw NotAHexDump(what, Line());
}

std::string HexDumpBytes(std::string_view dump) {
  HexDumpReader reader(dump);
  std::string bytes;
  while (!reader.AtEnd())
    bytes += reader.NextLine();
  return bytes;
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
