#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tessel {

// Each line of text as upper-case hexadecimal pairs (its CR LF included), and beneath it the line's
// characters, each under the second digit of its pair. Bytes after the last CR LF appear in hex
// only.
std::string HexDumpText(std::string_view text);

// A text that is no sequence of hex dumps, or one cut short, and the line (from 1) where it
// departs from the form.
class NotAHexDump : public std::runtime_error {
 public:
  NotAHexDump(const std::string& reason, std::size_t line)
      : std::runtime_error(reason + " (line " + std::to_string(line) + ")"),
        reason_(reason),
        line_(line) {}
  const std::string& Reason() const { return reason_; }
  std::size_t Line() const { return line_; }

 private:
  std::string reason_;
  std::size_t line_;
};

// The bytes of a sequence of hex dumps, the exact inverse of HexDumpText over their concatenation.
// Throws NotAHexDump naming the line where the text departs from the form or ends too early.
std::string HexDumpBytes(std::string_view dump);

// Reads a sequence of hex dumps one line of hex pairs at a time, checking each against the line of
// characters beneath it; linear in the text. The text must outlive the reader.
class HexDumpReader {
 public:
  explicit HexDumpReader(std::string_view dump) : dump_(dump) {}

  bool AtEnd() const { return at_ >= dump_.size(); }
  // The line of text (from 1) the reader stands on.
  std::size_t Line();
  // The bytes of the next line of pairs, its CR LF included; at the end of the text, the pairs
  // after the last CR LF. Throws NotAHexDump; the reader then stands where the text departs.
  std::string NextLine();
  // After a NotAHexDump: on to the next line that begins with a hex digit, or the end.
  void SkipToNextPairs();

 private:
  char Pair();
  void ReadCharacters(std::string_view line);
  bool Holds(std::size_t at, std::string_view text) const;
  [[noreturn]] void Fail(const char* what);

  std::string_view dump_;
  std::size_t at_ = 0;
  std::size_t counted_ = 0;  // line breaks are counted up to here
  std::size_t lines_ = 1;    // the line at counted_
};

}  // namespace tessel
