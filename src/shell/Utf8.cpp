/*
 * Converts between UTF-8 bytes and code points, and repairs text of doubtful encoding.
 * NextCharacter decodes one character and AppendUtf8 encodes one; AppendUtf8Text joins the two,
 * copying ASCII runs whole, and Utf8Text wraps it for a new string.
 */
#include "shell/Utf8.h"

namespace tessel {

char32_t NextCharacter(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  const unsigned char lead = byte(i);
  int length = 0;
  char32_t c = 0;
  char32_t least = 0;
  if (lead < 0x80) {
    ++i;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, c = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, c = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, c = lead & 0x07, least = 0x10000;
  }
  // A stray continuation byte, a lead of 0xF8 or above, or a sequence cut off by the end of text.
  // Just the one byte is consumed, so the bytes after it are looked at afresh.
  if (length == 0 || i + static_cast<std::size_t>(length) > text.size()) {
    ++i;
    return lead;
  }
  for (int k = 1; k < length; ++k) {
    const unsigned char next = byte(i + static_cast<std::size_t>(k));
    if ((next & 0xC0) != 0x80) {
      ++i;
      return lead;
    }
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, "€".
    c = (c << 6) | (next & 0x3F);
  }
  // Refuses overlong forms, surrogates and values beyond Unicode: C0 AF decodes to 0x2F, below the
  // least 0x80 of two bytes, so C0 is taken as U+00C0.
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++i;
    return lead;
  }
  i += static_cast<std::size_t>(length);
  return c;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string Utf8Text(std::string_view bytes) {
  std::string out;
  AppendUtf8Text(out, bytes);
  return out;
}

void AppendUtf8Text(std::string& out, std::string_view bytes) {
  // A lower bound: each invalid byte grows to two.
  out.reserve(out.size() + bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    // A run of ASCII, most of any text, as it is.
    std::size_t ascii = i;
    while (ascii < bytes.size() && static_cast<unsigned char>(bytes[ascii]) < 0x80)
      ++ascii;
    out.append(bytes.substr(i, ascii - i));
    if ((i = ascii) < bytes.size()) AppendUtf8(out, NextCharacter(bytes, i));
  }
}

}  // namespace tessel
