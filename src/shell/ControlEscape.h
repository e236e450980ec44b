#pragma once

#include <string>
#include <string_view>

namespace tessel {

// Text from outside (a meter, a server) made safe for a terminal or a log line: UTF-8 by the
// program's rule (Utf8Text), every control character written out ("\x1b", "\x0a", "\u0085"), so
// that no such text moves the cursor, retitles a window or breaks a log entry apart.
std::string EscapedControls(std::string_view bytes);

}  // namespace tessel
