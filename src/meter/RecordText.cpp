/*
 * Turns the text of one raw record into a TMeterRecord: the text is split at CR LF, the first line
 * gives date and time, the second is kept whole, and the later ones are filed by their label. The
 * split lines are views into the raw text, so that text must outlive the parse; the record holds
 * its own copies.
 */
#include "meter/RecordText.h"

#include "shell/AsciiText.h"

namespace tessel {

namespace {

// SplitText's items as views into text, for the parser, which runs once per record.
template <typename Item>
std::vector<Item> Split(std::string_view text, std::string_view sep) {
  std::vector<Item> items;
  std::size_t start = 0;
  // sep must not be empty, or the search would never move past start.
  for (auto at = text.find(sep); at != std::string_view::npos; at = text.find(sep, start)) {
    items.emplace_back(text.substr(start, at - start));
    start = at + sep.size();
  }
  if (start < text.size()) items.emplace_back(text.substr(start));
  return items;
}

// Characters first..last of text, counted from 1.
std::string_view Chars(std::string_view text, std::size_t first, std::size_t last) {
  return text.substr(first - 1, last - first + 1);
}

bool IsBlank(std::string_view line) {
  for (const char c : line) {
    if (static_cast<unsigned char>(c) > 32) return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> SplitText(std::string_view text, std::string_view sep) {
  return Split<std::string>(text, sep);
}

std::string NormalizeDate(std::string_view datePart, std::string_view order) {
  // The size check also keeps Chars in range, since substr throws when it starts past the end.
  if (datePart.size() < 10 || order.size() < 5) return std::string(datePart);
  const std::string tag = UpperAscii(order);
  const auto year = Chars(datePart, 7, 10);
  // Positions 3 and 6 are skipped whatever they hold: "31-12-2024" with D-M-Y gives "2024-12-31".
  if (tag == "D-M-Y") {
    return std::string(year) + "-" + std::string(Chars(datePart, 4, 5)) + "-" +
           std::string(Chars(datePart, 1, 2));
  }
  if (tag == "M-D-Y") {
    return std::string(year) + "-" + std::string(Chars(datePart, 1, 2)) + "-" +
           std::string(Chars(datePart, 4, 5));
  }
  return std::string(datePart);
}

int LabelIndex(std::string_view line) {
  for (std::size_t k = 0; k < kAnalytes.size(); ++k) {
    const auto at = line.find(kAnalytes[k].label);
    if (at == 0 || at == 1) return static_cast<int>(k) + 1;
  }
  return -1;
}

std::optional<TMeterRecord> ParseRecordText(std::string_view raw) {
  const auto lines = Split<std::string_view>(raw, "\r\n");
  // The empty item between the two breaks of CR LF CR LF counts too, so two text lines with that
  // ending pass.
  if (lines.size() < 3) return std::nullopt;

  TMeterRecord record;
  const std::string_view header = lines[0];
  if (const auto space = header.find(' '); space != std::string_view::npos) {
    const auto first = header.substr(0, space);
    record.TimeText = header.substr(space + 1);
    const auto open = first.find('(');
    const auto close = first.find(')');
    std::string_view datePart = first;
    // Without a well-formed pair of brackets the order stays empty and the date is kept as it
    // came.
    if (open != std::string_view::npos && close != std::string_view::npos && close > open &&
        open > 0) {
      datePart = first.substr(0, open);
      record.DateOrder = first.substr(open + 1, close - open - 1);
    }
    record.DateText = NormalizeDate(datePart, record.DateOrder);
  }
  record.IdLine = lines[1];

  for (std::size_t i = 2; i < lines.size(); ++i) {
    // The NUL of a CR LF NUL ending arrives here as a last line of its own and counts as blank.
    if (IsBlank(lines[i])) continue;
    if (const int k = LabelIndex(lines[i]); k >= 1)
      record.Lines[static_cast<std::size_t>(k - 1)] = lines[i];
  }
  return record;
}

}  // namespace tessel
