#pragma once

#include <string>
#include <string_view>

#include "shell/DateTime.h"

namespace tessel {

// Text as an HL7 v2 field holds it with the delimiters "|^~\&": each delimiter as its escape
// (\F\ \S\ \R\ \E\ \T\), carriage returns and line feeds as \X0D\ and \X0A\ (a bare return ends a
// segment), every other byte as it is (the message says UNICODE UTF-8).
std::string Hl7Escaped(std::string_view text);

// An HL7 v2 DTM of a local date and time: "YYYYMMDDHHMMSS" and the offset of this computer's time
// zone at that moment ("+0100"), or without the offset when it is unknown; with time false, the
// date alone ("YYYYMMDD").
std::string Hl7DateTime(TDateTime local, bool time = true);

}  // namespace tessel
