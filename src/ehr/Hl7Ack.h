#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessel {

// What a receiver answered to one message.
struct Hl7Ack {
  enum class Verdict {
    Delivered,  // AA, or CA: the receiver has it
    Refused,    // AE or CR: it will not take the message as it is
    Retry,      // AR or CE: it cannot take it now
  };

  std::string code;       // MSA-1
  std::string controlId;  // MSA-2: the MSH-10 of the message answered
  std::string words;      // MSA-3 and each ERR's text and message, joined by "; "

  // The verdict of the code; nothing for a code that is none of the six.
  std::optional<Verdict> Judged() const;
};

// Reads an acknowledgement, its delimiters taken from its own MSH; nothing when the text has no
// MSH or no MSA segment. Segments may end in CR, LF or both. Never throws but std::bad_alloc.
std::optional<Hl7Ack> ParseHl7Ack(std::string_view message);

}  // namespace tessel
