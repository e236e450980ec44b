/*
 * Decodes the bytes one character at a time and writes them back as UTF-8, with control characters
 * spelt as hex escapes.
 */
#include "shell/ControlEscape.h"

#include <cstdio>

#include "shell/Utf8.h"

namespace tessel {

std::string EscapedControls(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const char32_t c = NextCharacter(bytes, i);
    char escaped[8];
    if (c < 0x20 || c == 0x7F) {
      std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned>(c));
      text += escaped;
    } else if (c >= 0x80 && c < 0xA0) {
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      text += escaped;
    } else {
      AppendUtf8(text, c);
    }
  }
  return text;
}

}  // namespace tessel
