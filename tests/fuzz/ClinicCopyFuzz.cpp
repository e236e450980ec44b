// libFuzzer target over what a local row becomes in the clinic store: the input is split at 0xFF
// bytes into the texts of a row's columns. The row's COPY line is read back as the server reads
// COPY text: it has one field per column and no raw NUL, every field is UTF-8 without NUL, the
// indexed columns fit the index, and each column's local bytes come back whole, from local_bytes
// where the text differs from them.
// Run briefly by ./tessel test.

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clinic/ClinicRowText.h"
#include "clinic/ClinicSchema.h"
#include "shell/Utf8.h"

namespace {

using namespace tessel;

void Require(bool condition) {
  if (!condition) std::abort();
}

// The fields of a COPY text line, as the server unescapes them (nullopt for \N).
std::vector<std::optional<std::string>> Fields(std::string_view line) {
  Require(!line.empty() && line.back() == '\n');
  line.remove_suffix(1);
  std::vector<std::optional<std::string>> fields;
  std::string field;
  bool null = false;
  for (std::size_t i = 0; i <= line.size(); ++i) {
    if (i == line.size() || line[i] == '\t') {
      fields.push_back(null ? std::nullopt : std::optional(field));
      field.clear();
      null = false;
      continue;
    }
    Require(line[i] != '\n' && line[i] != '\r' && line[i] != '\0');
    if (line[i] != '\\') {
      field += line[i];
      continue;
    }
    Require(++i < line.size());
    switch (line[i]) {
      case 'N':
        null = true;
        break;
      case 't':
        field += '\t';
        break;
      case 'n':
        field += '\n';
        break;
      case 'r':
        field += '\r';
        break;
      case '\\':
        field += '\\';
        break;
      default:
        std::abort();
    }
  }
  return fields;
}

bool ValidUtf8(std::string_view text) {
  return Utf8Text(text) == text && text.find('\0') == std::string_view::npos;
}

// The bytes local_bytes holds for column, from its JSON object of hex texts, or nullopt.
std::optional<std::string> KeptBytes(const std::optional<std::string>& json,
                                     const std::string& column) {
  if (!json) return std::nullopt;
  const std::string key = "\"" + column + "\":\"";
  const std::size_t at = json->find(key);
  if (at == std::string::npos) return std::nullopt;
  std::string bytes;
  for (std::size_t i = at + key.size(); (*json)[i] != '"'; i += 2)
    bytes += static_cast<char>(std::stoi(json->substr(i, 2), nullptr, 16));
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string>& columns = ClinicColumns();
  std::vector<std::string> texts(columns.size());
  std::size_t column = 0;
  for (const char c : input) {
    if (static_cast<unsigned char>(c) == 0xFF) {
      column = (column + 1) % columns.size();
    } else {
      texts[column] += c;
    }
  }
  // The meter ID column holds the longest texts meters are known to send.
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (columns[c] == "fmeterid" && texts[c].size() > 100) texts[c].resize(texts[c].size() * 40);
  }
  std::vector<LocalValue> values;
  for (const std::string& text : texts)
    values.push_back({LocalValue::Kind::Text, 0, 0, text});
  const ClinicRow row = ClinicRowOf(values);
  std::string line;
  AppendCopyLine(line, "0123456789abcdef0123456789abcdef", 7, row);

  const auto fields = Fields(line);
  Require(fields.size() == columns.size() + 3);
  Require(fields[1] == "7");
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const std::optional<std::string>& shown = fields[c + 2];
    Require(shown.has_value() && ValidUtf8(*shown));
    const bool indexed = columns[c] == "fdate" || columns[c] == "fmeterid";
    Require(!indexed || shown->size() <= kClinicIndexedTextLimit);
    const std::optional<std::string> kept = KeptBytes(fields.back(), columns[c]);
    Require(kept ? *shown != texts[c] && *kept == texts[c] : *shown == texts[c]);
  }
  return 0;
}
