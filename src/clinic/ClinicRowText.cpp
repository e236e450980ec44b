/*
 * Turns the values of a local row into texts for the store and writes them as a line of
 * PostgreSQL's COPY text format. ClinicRowOf passes each text through ClinicText, which may change
 * it, and keeps the original bytes of the changed ones as hex in one extra last field;
 * AppendCopyLine then puts the file and the row's number before the fields.
 */
#include "clinic/ClinicRowText.h"

#include <charconv>

#include "clinic/ClinicSchema.h"
#include "clinic/Postgres.h"
#include "shell/Utf8.h"

namespace tessel {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr std::string_view kEllipsis = "\xe2\x80\xa6";

bool Indexed(const std::string& column) {
  for (const char* indexed : kClinicIndexedColumns) {
    if (column == indexed) return true;
  }
  return false;
}

void AppendHex(std::string& out, std::string_view bytes) {
  constexpr char kDigits[] = "0123456789abcdef";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
  }
}

}  // namespace

std::string ClinicText(std::string_view bytes, bool indexed) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const char32_t c = NextCharacter(bytes, i);
    // PostgreSQL's text cannot hold a zero character.
    AppendUtf8(text, c == 0 ? kReplacement : c);
  }
  if (indexed && text.size() > kClinicIndexedTextLimit) {
    // The limit counts bytes, the ellipsis's three included. text[end] is the first byte dropped:
    // while it is a continuation byte, the cut would split a character, so it moves back to that
    // character's start.
    std::size_t end = kClinicIndexedTextLimit - kEllipsis.size();
    while ((static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
      --end;
    text.resize(end);
    text += kEllipsis;
  }
  return text;
}

ClinicRow ClinicRowOf(const std::vector<LocalValue>& values) {
  const std::vector<std::string>& columns = ClinicColumns();
  ClinicRow row;
  row.reserve(values.size() + 1);
  std::string exact;
  for (std::size_t c = 0; c < values.size(); ++c) {
    const LocalValue& value = values[c];
    switch (value.kind) {
      case LocalValue::Kind::Null:
        row.emplace_back();
        break;
      case LocalValue::Kind::Integer:
        row.emplace_back(std::to_string(value.integer));
        break;
      case LocalValue::Kind::Float: {
        char number[32];
        // The shortest digits that read back as the same double, whatever the locale.
        const auto end = std::to_chars(number, number + sizeof number, value.real).ptr;
        row.emplace_back(std::string(number, end));
        break;
      }
      case LocalValue::Kind::Text: {
        std::string text = ClinicText(value.text, Indexed(columns[c]));
        // The bytes 41 00 in a column named note become A and U+FFFD, and the last field is then
        // {"note":"4100"}; with no text changed it is null.
        if (text != value.text) {
          exact += exact.empty() ? "{\"" : ",\"";
          exact += columns[c] + "\":\"";
          AppendHex(exact, value.text);
          exact += '"';
        }
        row.emplace_back(std::move(text));
        break;
      }
    }
  }
  row.push_back(exact.empty() ? std::nullopt : std::optional(exact + "}"));
  return row;
}

void AppendCopyLine(std::string& data, std::string_view file, std::int64_t id,
                    const ClinicRow& row) {
  AppendCopyText(data, file);
  data += '\t';
  data += std::to_string(id);
  for (const std::optional<std::string>& value : row) {
    data += '\t';
    if (value) {
      AppendCopyText(data, *value);
    } else {
      // Written unescaped, this is COPY's null, which keeps a null apart from an empty text.
      data += "\\N";
    }
  }
  data += '\n';
}

}  // namespace tessel
