#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessel {

// How a row of the local file is kept in the clinic store, byte for byte.
//
// The store's columns are text, which PostgreSQL keeps as UTF-8 without NUL. Each local value
// becomes the text the program shows of it: numbers in their shortest exact form, texts by the
// program's rule for bytes that are not UTF-8 (Utf8Text), NUL as U+FFFD. A column that an index of
// the store holds keeps at most kClinicIndexedTextLimit bytes of it, cut at a character's end with
// "…", so that no text breaks an index. Whenever a text kept so differs from the local bytes, the
// row's local_bytes (a JSON object) holds those bytes in hexadecimal under the column's name: the
// store loses nothing the local file holds.

// Two such texts and a row's key fit in one entry of an index (PostgreSQL's limit is 2704 bytes).
inline constexpr std::size_t kClinicIndexedTextLimit = 1200;

// One value of a local row, as the local file gives it.
struct LocalValue {
  enum class Kind { Null, Integer, Float, Text };
  Kind kind = Kind::Null;
  std::int64_t integer = 0;
  double real = 0;
  std::string_view text;  // Text: valid while the row is
};

// A row as the store keeps it: the text of each column of ClinicColumns(), in that order, then
// local_bytes; nullopt is NULL.
using ClinicRow = std::vector<std::optional<std::string>>;

// The text the store keeps of a local text.
std::string ClinicText(std::string_view bytes, bool indexed);

// The row the store keeps of a local row's values, given in ClinicColumns()'s order.
ClinicRow ClinicRowOf(const std::vector<LocalValue>& values);

// Appends the line of a COPY ... FROM STDIN (text format) of the columns ClinicSentColumns():
// file, id, then the row's values, with what COPY escapes escaped.
void AppendCopyLine(std::string& data, std::string_view file, std::int64_t id,
                    const ClinicRow& row);

}  // namespace tessel
