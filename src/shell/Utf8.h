#pragma once

#include <string>
#include <string_view>

namespace tessel {

// Appends the UTF-8 bytes of the code point c (at most U+10FFFF).
void AppendUtf8(std::string& out, char32_t c);

// The code point of the valid UTF-8 sequence at text[i], advancing i past it; a byte that starts
// none is taken as the Latin-1 character of its value. i must lie within text.
char32_t NextCharacter(std::string_view text, std::size_t& i);

// The bytes as UTF-8: valid sequences as they are, any other byte as its Latin-1 character, so
// that text from a meter or an old database is never refused or lost.
std::string Utf8Text(std::string_view bytes);
// The same, appended to out.
void AppendUtf8Text(std::string& out, std::string_view bytes);

}  // namespace tessel
