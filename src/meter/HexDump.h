#pragma once

#include <string>
#include <string_view>

namespace tessel {

// Each line of text as upper-case hexadecimal pairs (its CR LF included), and beneath it the line's
// characters, each under the second digit of its pair. Bytes after the last CR LF appear in hex
// only.
std::string HexDumpText(std::string_view text);

}  // namespace tessel
