#pragma once

#include <string>

namespace tessel {

// Appends the UTF-8 bytes of the code point c (at most U+10FFFF).
void AppendUtf8(std::string& out, char32_t c);

}  // namespace tessel
