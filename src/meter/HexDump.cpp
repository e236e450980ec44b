#include "meter/HexDump.h"

namespace tessel {

std::string HexDumpText(std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 6);
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
    out += ' ';
    if (i >= 1 && text[i - 1] == '\r' && text[i] == '\n') {
      out += "\r\n ";
      for (std::size_t j = lineStart; j + 1 < i; ++j) {
        out += text[j];
        out += "  ";
      }
      out += "\r\n";
      lineStart = i + 1;
    }
  }
  return out;
}

}  // namespace tessel
