#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace tessel {

// Each line of text as upper-case hexadecimal pairs (its CR LF included), and beneath it the line's
// characters, each under the second digit of its pair. Bytes after the last CR LF appear in hex
// only.
std::string HexDumpText(std::string_view text);

// A text that is no sequence of hex dumps, or one cut short.
class NotAHexDump : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The bytes of a sequence of hex dumps, the exact inverse of HexDumpText over their concatenation.
// Throws NotAHexDump naming the line where the text departs from the form or ends too early.
std::string HexDumpBytes(std::string_view dump);

}  // namespace tessel
