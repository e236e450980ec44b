/*
 * Reads an HL7 v2 acknowledgement into its code, the control ID it answers and the receiver's
 * words. ParseHl7Ack takes the delimiters from the MSH, cuts the text into segments and fields
 * with Split, and collects words from MSA and ERR. Text is split before it is unescaped, since an
 * escaped delimiter that was undone first would be taken for a real one.
 */
#include "ehr/Hl7Ack.h"

#include <vector>

namespace tessel {

namespace {

struct Delimiters {
  char field = '|', component = '^', repetition = '~', escape = '\\', subcomponent = '&';
};

// Empty parts are kept, so positions stay true: "a^^b" gives "a", "" and "b". Even an empty text
// gives one part, which is why front() can be called on the result.
std::vector<std::string_view> Split(std::string_view text, char delimiter) {
  std::vector<std::string_view> parts;
  for (std::size_t at = 0;;) {
    const std::size_t end = text.find(delimiter, at);
    parts.push_back(text.substr(at, end == std::string_view::npos ? end : end - at));
    if (end == std::string_view::npos) return parts;
    at = end + 1;
  }
}

// A text field's words: escapes of the delimiters undone, formatting escapes dropped.
std::string Unescaped(std::string_view text, const Delimiters& d) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != d.escape) {
      out += text[i];
      continue;
    }
    const std::size_t end = text.find(d.escape, i + 1);
    // An escape that is never closed is copied as it stands, with the rest of the text.
    if (end == std::string_view::npos) {
      out += text.substr(i);
      break;
    }
    // With the usual delimiters "A\T\B" becomes "A&B". A code that matches none of these lines
    // adds nothing.
    const std::string_view code = text.substr(i + 1, end - i - 1);
    if (code == "F") out += d.field;
    if (code == "S") out += d.component;
    if (code == "R") out += d.repetition;
    if (code == "E") out += d.escape;
    if (code == "T") out += d.subcomponent;
    if (code == "X0D" || code == "X0A" || code == ".br") out += ' ';
    i = end;
  }
  return out;
}

void AddWords(std::string& words, std::string said) {
  // Receivers often repeat a text in MSA-3 and ERR; one already contained in the words is not
  // added twice.
  if (said.empty() || words.find(said) != std::string::npos) return;
  if (!words.empty()) words += "; ";
  words += said;
}

}  // namespace

// The match is exact: an empty or lower-case code gets no verdict, and the couriers treat that
// like a missing acknowledgement.
std::optional<Hl7Ack::Verdict> Hl7Ack::Judged() const {
  if (code == "AA" || code == "CA") return Verdict::Delivered;
  if (code == "AE" || code == "CR") return Verdict::Refused;
  if (code == "AR" || code == "CE") return Verdict::Retry;
  return std::nullopt;
}

std::optional<Hl7Ack> ParseHl7Ack(std::string_view message) {
  // Eight characters are "MSH" and the five delimiters read below by position, as in "MSH|^~\&".
  if (message.size() < 8 || message.substr(0, 3) != "MSH") return std::nullopt;
  Delimiters d;
  d.field = message[3];
  d.component = message[4];
  d.repetition = message[5];
  d.escape = message[6];
  d.subcomponent = message[7];
  std::optional<Hl7Ack> ack;
  std::string words;
  std::size_t at = 0;
  while (at < message.size()) {
    // CR LF yields an empty segment between the two characters, which matches neither MSA nor ERR.
    std::size_t end = message.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = message.size();
    const std::vector<std::string_view> fields = Split(message.substr(at, end - at), d.field);
    at = end + 1;
    // The segment's name is field 0, so n is the HL7 field number for MSA and ERR. A field past
    // the segment's end reads as empty.
    const auto field = [&](std::size_t n) {
      return n < fields.size() ? fields[n] : std::string_view();
    };
    if (fields.front() == "MSA") {
      ack.emplace();
      ack->code = Unescaped(field(1), d);
      ack->controlId = Unescaped(field(2), d);
      AddWords(words, Unescaped(field(3), d));
    } else if (fields.front() == "ERR") {
      // ERR-3's text (its second component) and ERR-8, the message for the user.
      const std::vector<std::string_view> code = Split(field(3), d.component);
      if (code.size() > 1) AddWords(words, Unescaped(code[1], d));
      AddWords(words, Unescaped(field(8), d));
      // A receiver of version 2.4 or earlier says it in ERR-1: "segment^sequence^field^code&text".
      const std::vector<std::string_view> old = Split(field(1), d.component);
      // For "PID^1^3^204&Unknown key" the fourth component is "204&Unknown key" and its second
      // subcomponent, "Unknown key", is the text.
      if (old.size() > 3) {
        const std::vector<std::string_view> said = Split(old[3], d.subcomponent);
        if (said.size() > 1) AddWords(words, Unescaped(said[1], d));
      }
    }
  }
  // The words are set last because ERR segments may follow the MSA; without an MSA they are
  // dropped.
  if (ack) ack->words = words;
  return ack;
}

}  // namespace tessel
