#include <gtest/gtest.h>

#include <string>

#include "shell/ControlEscape.h"

namespace tessel {
namespace {

TEST(ControlEscape, NoControlCharacterReachesATerminalOrALogLine) {
  const struct {
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"LP-000123", "LP-000123"},
      // A meter ID that would retitle the terminal and clear it.
      {"\x1b]0;pwned\x07\x1b[2J", "\\x1b]0;pwned\\x07\\x1b[2J"},
      {std::string("a\0b\r\n\t\x7f", 7), "a\\x00b\\x0d\\x0a\\x09\\x7f"},
      // C1 controls, whether sent as UTF-8 or as a Latin-1 byte; other Latin-1 bytes are shown.
      {"\xc2\x85|\x9b|\xe9", "\\u0085|\\u009b|\xc3\xa9"},
      {"Wei\xc3\x9f \xe7\x8e\x8b", "Wei\xc3\x9f \xe7\x8e\x8b"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(EscapedControls(c.bytes), c.shown) << c.shown;
}

}  // namespace
}  // namespace tessel
