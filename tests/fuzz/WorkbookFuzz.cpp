// libFuzzer target over the workbook filler: the input, split at its first byte 0xFF into two
// cell texts, is written into the program's template, saved, and the sheet read back from the
// saved file with the format's unescape rule ("_xHHHH_" is the character HHHH, applied left to
// right). Each cell must read back as its text: UTF-8 as it is, any other byte as the Latin-1
// character of its value.
// Run briefly by ./tessel test.

#include <unistd.h>
#include <zip.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "export/WorkbookFiller.h"
#include "shell/Utf8.h"

namespace {

using namespace tessel;

void Require(bool condition) {
  if (!condition) std::abort();
}

// What a reader must see for the bytes of a text: valid UTF-8 sequences as they are, every other
// byte as its Latin-1 character.
std::string Expected(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int length = lead >= 0xF0 && lead < 0xF5   ? 4
                       : lead >= 0xE0 && lead < 0xF0 ? 3
                       : lead >= 0xC2 && lead < 0xE0 ? 2
                                                     : 1;
    char32_t c = length == 1 ? lead : lead & (0xFF >> (length + 1));
    bool valid = length > 1 && i + static_cast<std::size_t>(length) <= text.size();
    for (int k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      valid = (next & 0xC0) == 0x80;
      c = (c << 6) | (next & 0x3F);
    }
    const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (valid && c >= least && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF)) {
      AppendUtf8(out, c);
      i += static_cast<std::size_t>(length);
    } else {
      AppendUtf8(out, lead);
      ++i;
    }
  }
  return out;
}

bool Hex4(std::string_view text, std::size_t at) {
  if (at + 4 > text.size()) return false;
  for (std::size_t k = at; k < at + 4; ++k)
    if (!std::isxdigit(static_cast<unsigned char>(text[k]))) return false;
  return true;
}

// The format's rule, as spreadsheet programs read it: each "_xHHHH_", left to right, is the
// character HHHH.
std::string Unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text.substr(i, 2) == "_x" && Hex4(text, i + 2) && i + 6 < text.size() &&
        text[i + 6] == '_') {
      AppendUtf8(
          out, static_cast<char32_t>(std::stoul(std::string(text.substr(i + 2, 4)), nullptr, 16)));
      i += 7;
    } else {
      out += text[i++];
    }
  }
  return out;
}

std::string SheetXml(const std::string& path) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
  Require(archive != nullptr);
  zip_stat_t stat;
  Require(zip_stat(archive, "xl/worksheets/sheet1.xml", 0, &stat) == 0);
  std::string xml(stat.size, '\0');
  zip_file_t* file = zip_fopen(archive, "xl/worksheets/sheet1.xml", 0);
  Require(file != nullptr &&
          zip_fread(file, xml.data(), stat.size) == static_cast<zip_int64_t>(stat.size));
  zip_fclose(file);
  zip_close(archive);
  return xml;
}

// The text of a cell as the sheet holds it; a cell not written holds none.
std::string CellText(const pugi::xml_document& sheet, const char* reference) {
  const pugi::xpath_node cell =
      sheet.select_node((std::string("//*[local-name()='c'][@r='") + reference + "']").c_str());
  std::string text;
  if (!cell) return text;
  for (const pugi::xpath_node& t : cell.node().select_nodes(".//*[local-name()='t']"))
    text += t.node().text().get();
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static const std::string out = (std::filesystem::temp_directory_path() /
                                  ("workbook-fuzz-" + std::to_string(::getpid()) + ".xlsx"))
                                     .string();
  const std::string_view data(reinterpret_cast<const char*>(bytes), size);
  const auto split = data.find('\xff');
  const std::string_view first = data.substr(0, split);
  const std::string_view second = split == std::string_view::npos ? "" : data.substr(split + 1);

  WorkbookFiller workbook(TEMPLATE_PATH);
  workbook.ActivateSheet("Sheet1");
  workbook.SetCell(2, 1, first);
  workbook.SetCell(2, 2, second);
  workbook.SaveAs(out, {});

  pugi::xml_document sheet;
  const std::string xml = SheetXml(out);
  Require(sheet.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata));
  Require(Unescape(CellText(sheet, "A2")) == Expected(first));
  Require(Unescape(CellText(sheet, "B2")) == Expected(second));
  return 0;
}
