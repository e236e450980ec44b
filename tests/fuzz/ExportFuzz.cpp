// libFuzzer target over the CSV and FHIR exports. The input is taken as the meter's byte stream,
// its records imported into an encrypted result table and the rows written as both exports, as
// the window and tesselctl write them. Invariants, checked for every input:
//   - the CSV file is strict RFC 4180 and valid UTF-8, and every record has as many fields as the
//     header, one per visible column of the grid;
//   - the FHIR bundle is valid UTF-8 and parses as JSON, with one report per row.

#include <unistd.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzStore.h"
#include "download/RecordImport.h"
#include "export/CsvExport.h"
#include "export/FhirBundle.h"
#include "shell/FdWriter.h"
#include "shell/TemporaryFile.h"
#include "shell/Translation.h"
#include "store/ResultColumns.h"
#include "support/Transfer.h"

namespace {

using namespace tessel;
using fuzz::Require;

// Whether text is UTF-8 by the standard's own rule: no overlong forms, surrogates or code points
// beyond U+10FFFF.
bool ValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    int length = 1;
    char32_t c = byte;
    if (byte >= 0xF0 && byte <= 0xF4) {
      length = 4, c = byte & 0x07;
    } else if (byte >= 0xE0) {
      length = byte <= 0xEF ? 3 : 0, c = byte & 0x0F;
    } else if (byte >= 0xC2) {
      length = 2, c = byte & 0x1F;
    } else if (byte >= 0x80) {
      return false;
    }
    if (length == 0 || i + static_cast<std::size_t>(length) > text.size()) return false;
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) return false;
      c = (c << 6) | (next & 0x3F);
    }
    if ((length == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) ||
        (length == 4 && (c < 0x10000 || c > 0x10FFFF)))
      return false;
    i += static_cast<std::size_t>(length);
  }
  return true;
}

// The records of an RFC 4180 text whose lines end in CR LF, as their field counts; nothing
// when the text breaks the grammar.
std::optional<std::vector<std::size_t>> CsvFieldCounts(std::string_view text) {
  std::vector<std::size_t> counts;
  std::size_t i = 0, fields = 1;
  while (i < text.size()) {
    if (text[i] == '"') {
      for (++i;; i += 2) {
        const auto quote = text.find('"', i);
        if (quote == std::string_view::npos) return std::nullopt;
        i = quote;
        if (i + 1 >= text.size() || text[i + 1] != '"') break;
      }
      ++i;
    } else {
      while (i < text.size() && text[i] != ',' && text[i] != '\r') {
        if (text[i] == '"' || text[i] == '\n') return std::nullopt;
        ++i;
      }
    }
    if (text.substr(i, 1) == ",") {
      ++fields, ++i;
    } else if (text.substr(i, 2) == "\r\n") {
      counts.push_back(fields);
      fields = 1, i += 2;
    } else {
      return std::nullopt;
    }
  }
  return counts;
}

class English : public Translator {
 public:
  std::string Translate(const std::string&) const override { return {}; }
};

// The file an export writes, read back.
template <typename Write>
std::string Written(Write&& write) {
  const int fd = AnonymousFile();
  FdWriter out(fd);
  write(out);
  std::string text;
  char buffer[1 << 16];
  for (off_t at = 0;;) {
    const ssize_t got = ::pread(fd, buffer, sizeof buffer, at);
    Require(got >= 0);
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    at += got;
  }
  ::close(fd);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static fuzz::Store store;
  static const English english;
  static const UserTexts texts(english);
  static const std::vector<GridColumn> columns = ResultColumns::Make(texts);
  const std::string_view data(reinterpret_cast<const char*>(bytes), size);

  TMeterRecordQuery queue;
  test::ParseTransfer(data, queue);
  ImportCounters counters;
  Require(!ImportRecords(
               queue, {store.results, counters, [](const std::string&) {}, [] { return 46086.75; }})
               .writeFailure);

  std::size_t visible = 0;
  for (const GridColumn& column : columns)
    visible += column.visible;
  const std::string csv = Written([&](FdWriter& out) { WriteCsv(store.results, columns, out); });
  Require(ValidUtf8(csv));
  const auto counts = CsvFieldCounts(csv);
  Require(counts && counts->size() == 1 + static_cast<std::size_t>(store.results.RecordCount()));
  for (const std::size_t fields : *counts)
    Require(fields == visible);

  const std::string fhir = Written([&](FdWriter& out) { WriteFhirBundle(store.results, out); });
  Require(ValidUtf8(fhir));
  const nlohmann::json bundle = nlohmann::json::parse(fhir, nullptr, false);
  Require(!bundle.is_discarded() && bundle["resourceType"] == "Bundle");
  std::size_t reports = 0;
  if (bundle.contains("entry")) {
    for (const auto& entry : bundle["entry"])
      reports += entry["resource"]["resourceType"] == "DiagnosticReport";
  }
  Require(reports == static_cast<std::size_t>(store.results.RecordCount()));
  store.Empty();
  return 0;
}
