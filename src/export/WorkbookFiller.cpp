#include "export/WorkbookFiller.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <pugixml.hpp>
#include <vector>

#include "shell/FileReplace.h"
#include "shell/Utf8.h"

namespace tessel {

namespace {

constexpr int kMaxRow = 1048576;
constexpr int kMaxColumn = 16384;
constexpr char kWorkbookPart[] = "xl/workbook.xml";
constexpr char kWorkbookRelations[] = "xl/_rels/workbook.xml.rels";

struct ArchiveClose {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveClose>;

struct SourceFree {
  void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using Source = std::unique_ptr<zip_source_t, SourceFree>;

std::string ZipErrorText(zip_error_t* error) {
  std::string text = zip_error_strerror(error);
  zip_error_fini(error);
  return text;
}

// "A", "Z", "AA" ... for column 1, 26, 27 ...
std::string ColumnName(int column) {
  std::string name;
  for (; column > 0; column = (column - 1) / 26)
    name.insert(name.begin(), static_cast<char>('A' + (column - 1) % 26));
  return name;
}

// The column and row of a reference such as "B12"; {0, 0} when it is none.
std::pair<int, int> ParseReference(std::string_view reference) {
  int column = 0;
  std::size_t i = 0;
  for (; i < reference.size() && reference[i] >= 'A' && reference[i] <= 'Z'; ++i)
    column = column * 26 + (reference[i] - 'A' + 1);
  int row = 0;
  for (; i < reference.size() && reference[i] >= '0' && reference[i] <= '9'; ++i)
    row = row * 10 + (reference[i] - '0');
  if (i != reference.size() || column == 0 || row == 0) return {0, 0};
  return {column, row};
}

// The code point of the valid UTF-8 sequence at text[i], advancing i; a byte that starts none is
// taken as the Latin-1 character of its value.
char32_t NextCharacter(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  const unsigned char lead = byte(i);
  int length = 0;
  char32_t c = 0;
  char32_t least = 0;
  if (lead < 0x80) {
    ++i;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, c = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, c = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, c = lead & 0x07, least = 0x10000;
  }
  if (length == 0 || i + static_cast<std::size_t>(length) > text.size()) {
    ++i;
    return lead;
  }
  for (int k = 1; k < length; ++k) {
    const unsigned char next = byte(i + static_cast<std::size_t>(k));
    if ((next & 0xC0) != 0x80) {
      ++i;
      return lead;
    }
    c = (c << 6) | (next & 0x3F);
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++i;
    return lead;
  }
  i += static_cast<std::size_t>(length);
  return c;
}

// "_x" and four hexadecimal digits: whatever follows, the written text could read as an escape,
// since the character after them may be written as an escape that begins with "_".
bool IsEscapeAt(std::string_view text, std::size_t i) {
  if (i + 6 > text.size() || text[i] != '_' || text[i + 1] != 'x') return false;
  for (std::size_t k = i + 2; k < i + 6; ++k)
    if (!std::isxdigit(static_cast<unsigned char>(text[k]))) return false;
  return true;
}

// Appends the cell text as the sheet holds it: characters XML cannot carry, and an underscore
// that could read as the start of such an escape (as "_x005F_"), written as "_xHHHH_"; with
// markup escaped too when the text goes into the XML as it is.
void AppendSheetText(std::string& out, std::string_view text, bool escapeMarkup) {
  for (std::size_t i = 0; i < text.size();) {
    const char byte = text[i];
    // Most of what a meter sends is plain: printable ASCII without markup or underscores.
    if (byte >= 0x20 && byte < 0x7F && byte != '&' && byte != '<' && byte != '>' && byte != '_') {
      out += byte;
      ++i;
      continue;
    }
    const bool escapeLike = IsEscapeAt(text, i);
    const char32_t c = NextCharacter(text, i);
    if ((c < 0x20 && c != '\t' && c != '\n') || c == 0xFFFE || c == 0xFFFF || escapeLike) {
      char escape[16];
      std::snprintf(escape, sizeof escape, "_x%04X_", static_cast<unsigned>(c));
      out += escape;
    } else if (escapeMarkup && c == '&') {
      out += "&amp;";
    } else if (escapeMarkup && c == '<') {
      out += "&lt;";
    } else if (escapeMarkup && c == '>') {
      out += "&gt;";
    } else {
      AppendUtf8(out, c);
    }
  }
}

std::string SheetText(std::string_view text) {
  std::string out;
  AppendSheetText(out, text, false);
  return out;
}

// Spreadsheet programs drop blanks at the ends of a cell's text unless told to keep them.
bool NeedsPreserve(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  return !text.empty() && (blank(text.front()) || blank(text.back()));
}

class StringWriter : public pugi::xml_writer {
 public:
  explicit StringWriter(std::string& out) : out_(out) {}
  void write(const void* data, std::size_t size) override {
    out_.append(static_cast<const char*>(data), size);
  }

 private:
  std::string& out_;
};

// A path inside the package for a relationship target of the workbook part.
std::string PartPath(std::string target) {
  if (!target.empty() && target.front() == '/') return target.substr(1);
  std::vector<std::string> parts{"xl"};
  std::size_t start = 0;
  while (start <= target.size()) {
    const std::size_t end = std::min(target.find('/', start), target.size());
    const std::string part = target.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string path;
  for (const auto& part : parts)
    path += (path.empty() ? "" : "/") + part;
  return path;
}

}  // namespace

struct WorkbookFiller::Template {
  std::string bytes;  // the whole template: the archive reads from it
  Archive archive;
  zip_int64_t sheetIndex = -1;
  pugi::xml_document sheet;
  std::map<int, std::string> columnStyles;  // from the sheet's column definitions

  std::string Read(const std::string& name) const {
    const zip_int64_t index = zip_name_locate(archive.get(), name.c_str(), 0);
    zip_stat_t stat;
    zip_file_t* file = index < 0 ? nullptr : zip_fopen_index(archive.get(), index, 0);
    if (!file || zip_stat_index(archive.get(), index, 0, &stat) != 0) {
      if (file) zip_fclose(file);
      throw std::runtime_error("The workbook has no readable part " + name);
    }
    std::string data(stat.size, '\0');
    const zip_int64_t got = zip_fread(file, data.data(), stat.size);
    zip_fclose(file);
    if (got != static_cast<zip_int64_t>(stat.size))
      throw std::runtime_error("The workbook's part " + name + " cannot be read");
    return data;
  }
};

WorkbookFiller::WorkbookFiller(const std::string& templatePath)
    : template_(std::make_unique<Template>()) {
  std::ifstream in(templatePath, std::ios::binary);
  if (!in) throw NotAWorkbook("Cannot open the template " + templatePath);
  // A folder opens as a stream, then fails (by exception) at the first read.
  try {
    template_->bytes.assign(std::istreambuf_iterator<char>(in), {});
  } catch (const std::exception& error) {
    throw NotAWorkbook("Cannot read the template " + templatePath + ": " + error.what());
  }
  if (in.bad()) throw NotAWorkbook("Cannot read the template " + templatePath);
  zip_error_t error;
  zip_error_init(&error);
  Source source(
      zip_source_buffer_create(template_->bytes.data(), template_->bytes.size(), 0, &error));
  if (source) template_->archive.reset(zip_open_from_source(source.get(), ZIP_RDONLY, &error));
  if (!template_->archive) {
    throw NotAWorkbook("The template " + templatePath +
                       " is not a workbook: " + ZipErrorText(&error));
  }
  source.release();  // the archive owns it now
  zip_error_fini(&error);
  if (zip_name_locate(template_->archive.get(), kWorkbookPart, 0) < 0)
    throw NotAWorkbook("The template " + templatePath + " is not a workbook: no " + kWorkbookPart);
}

WorkbookFiller::~WorkbookFiller() = default;

void WorkbookFiller::ActivateSheet(std::string_view name) {
  const std::string quoted = "\"" + std::string(name) + "\"";
  pugi::xml_document workbook;
  const std::string workbookXml = template_->Read(kWorkbookPart);
  if (!workbook.load_buffer(workbookXml.data(), workbookXml.size()))
    throw std::runtime_error("The workbook's sheet list cannot be read");
  std::string relation;
  for (const auto sheet : workbook.child("workbook").child("sheets").children("sheet")) {
    if (sheet.attribute("name").value() != name) continue;
    for (const auto attribute : sheet.attributes()) {
      const std::string_view attributeName = attribute.name();
      if (attributeName.size() > 3 && attributeName.substr(attributeName.size() - 3) == ":id")
        relation = attribute.value();
    }
  }
  if (relation.empty()) throw std::runtime_error("The workbook has no sheet " + quoted);
  pugi::xml_document relations;
  const std::string relationsXml = template_->Read(kWorkbookRelations);
  relations.load_buffer(relationsXml.data(), relationsXml.size());
  const auto target = relations.child("Relationships")
                          .find_child_by_attribute("Relationship", "Id", relation.c_str())
                          .attribute("Target");
  if (!target) throw std::runtime_error("The workbook's sheet " + quoted + " has no part");
  const std::string part = PartPath(target.value());
  const std::string sheetXml = template_->Read(part);
  template_->sheet.reset();
  if (!template_->sheet.load_buffer(
          sheetXml.data(), sheetXml.size(),
          pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata) ||
      !template_->sheet.child("worksheet")) {
    throw std::runtime_error("The workbook's sheet " + quoted + " cannot be read");
  }
  template_->sheetIndex = zip_name_locate(template_->archive.get(), part.c_str(), 0);
  template_->columnStyles.clear();
  for (const auto column : template_->sheet.child("worksheet").child("cols").children("col")) {
    if (!column.attribute("style")) continue;
    for (int c = column.attribute("min").as_int();
         c <= column.attribute("max").as_int() && c <= kMaxColumn; ++c)
      template_->columnStyles[c] = column.attribute("style").value();
  }
  cells_.clear();
}

void WorkbookFiller::SetCell(int row, int column, std::string_view text) {
  if (template_->sheetIndex < 0) throw std::logic_error("No sheet is active");
  if (row < 1 || row > kMaxRow || column < 1 || column > kMaxColumn)
    throw std::out_of_range("No cell at row " + std::to_string(row) + ", column " +
                            std::to_string(column));
  if (!cells_.empty()) {
    const Cell& last = cells_.back();
    inOrder_ = inOrder_ && (row > last.row || (row == last.row && column > last.column));
  }
  cells_.push_back({row, column, texts_.size(), text.size()});
  texts_.append(text);
}

std::vector<WorkbookFiller::Cell> WorkbookFiller::SortedCells() const {
  std::vector<Cell> written = cells_;
  std::stable_sort(written.begin(), written.end(), [](const Cell& a, const Cell& b) {
    return a.row != b.row ? a.row < b.row : a.column < b.column;
  });
  std::vector<Cell> sorted;
  for (const Cell& cell : written) {
    if (!sorted.empty() && sorted.back().row == cell.row && sorted.back().column == cell.column) {
      sorted.back() = cell;
    } else {
      sorted.push_back(cell);
    }
  }
  return sorted;
}

void WorkbookFiller::SaveAs(const std::string& path) {
  if (template_->sheetIndex < 0) throw std::logic_error("No sheet is active");
  const std::string sheetXml = inOrder_ ? SheetXml(cells_) : SheetXml(SortedCells());
  ReplaceFileContents(path, Package(sheetXml, path));
}

// The sheet with the cells merged in: cells in the template's rows go into its tree, rows after
// its last row are written as text where the tree marks their place.
std::string WorkbookFiller::SheetXml(const std::vector<Cell>& cells) const {
  pugi::xml_document sheet;
  sheet.reset(template_->sheet);
  pugi::xml_node worksheet = sheet.child("worksheet");
  pugi::xml_node data = worksheet.child("sheetData");
  if (!data) data = worksheet.append_child("sheetData");

  std::map<int, pugi::xml_node> rows;
  int lastColumn = 1;
  for (const auto row : data.children("row")) {
    rows[row.attribute("r").as_int()] = row;
    for (const auto cell : row.children("c"))
      lastColumn = std::max(lastColumn, ParseReference(cell.attribute("r").value()).first);
  }
  const int lastTemplateRow = rows.empty() ? 0 : rows.rbegin()->first;
  const auto StyleOf = [&](int column) -> const std::string* {
    const auto style = template_->columnStyles.find(column);
    return style == template_->columnStyles.end() ? nullptr : &style->second;
  };

  auto cell = cells.begin();
  for (; cell != cells.end() && cell->row <= lastTemplateRow; ++cell) {
    pugi::xml_node& row = rows[cell->row];
    if (!row) {
      const auto after = rows.upper_bound(cell->row);
      row = data.insert_child_before("row", after->second);
      row.append_attribute("r") = cell->row;
    }
    pugi::xml_node node;
    pugi::xml_node after;
    for (const auto existing : row.children("c")) {
      const int column = ParseReference(existing.attribute("r").value()).first;
      if (column == cell->column) node = existing;
      if (column > cell->column) {
        after = existing;
        break;
      }
    }
    if (node) {
      while (node.first_child())
        node.remove_child(node.first_child());
      node.remove_attribute("t");
    } else {
      node = after ? row.insert_child_before("c", after) : row.append_child("c");
      node.append_attribute("r") = (ColumnName(cell->column) + std::to_string(cell->row)).c_str();
      if (const std::string* style = StyleOf(cell->column))
        node.append_attribute("s") = style->c_str();
    }
    node.append_attribute("t") = "inlineStr";
    pugi::xml_node t = node.append_child("is").append_child("t");
    if (NeedsPreserve(TextOf(*cell))) t.append_attribute("xml:space") = "preserve";
    t.text().set(SheetText(TextOf(*cell)).c_str());
    lastColumn = std::max(lastColumn, cell->column);
  }

  if (pugi::xml_node dimension = worksheet.child("dimension"); dimension && !cells.empty()) {
    for (auto rest = cell; rest != cells.end(); ++rest)
      lastColumn = std::max(lastColumn, rest->column);
    const int lastRow = std::max(lastTemplateRow, cells.back().row);
    dimension.attribute("ref").set_value(
        ("A1:" + ColumnName(lastColumn) + std::to_string(lastRow)).c_str());
  }

  // The rows after the template's are written straight into the text, where the tree marks their
  // place: the tree would cost ten nodes a cell.
  constexpr char kMark[] = "tessel-appended-rows";
  data.append_child(pugi::node_pi).set_name(kMark);
  std::string tree;
  StringWriter writer(tree);
  // The template's own declaration, when it has one, is kept as a node of the tree.
  sheet.save(writer, "", pugi::format_raw | pugi::format_no_declaration);
  const std::string mark = std::string("<?") + kMark + "?>";
  const std::size_t at = tree.rfind(mark);

  std::string xml;
  xml.reserve(tree.size() + texts_.size() + static_cast<std::size_t>(cells.end() - cell) * 64);
  xml.append(tree, 0, at);
  std::vector<std::string> columnNames;
  while (cell != cells.end()) {
    const int number = cell->row;
    char rowNumber[12];
    const int digits = std::snprintf(rowNumber, sizeof rowNumber, "%d", number);
    xml += "<row r=\"";
    xml.append(rowNumber, static_cast<std::size_t>(digits));
    xml += "\">";
    for (; cell != cells.end() && cell->row == number; ++cell) {
      if (columnNames.size() <= static_cast<std::size_t>(cell->column))
        columnNames.resize(static_cast<std::size_t>(cell->column) + 1);
      std::string& name = columnNames[static_cast<std::size_t>(cell->column)];
      if (name.empty()) name = ColumnName(cell->column);
      const std::string_view text = TextOf(*cell);
      xml += "<c r=\"";
      xml += name;
      xml.append(rowNumber, static_cast<std::size_t>(digits));
      if (const std::string* style = StyleOf(cell->column)) {
        xml += "\" s=\"";
        xml += *style;
      }
      xml += NeedsPreserve(text) ? "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">"
                                 : "\" t=\"inlineStr\"><is><t>";
      AppendSheetText(xml, text, true);
      xml += "</t></is></c>";
    }
    xml += "</row>";
  }
  xml.append(tree, at + mark.size());
  return xml;
}

// The template's parts with the sheet's replaced, zipped in memory.
std::string WorkbookFiller::Package(const std::string& sheetXml, const std::string& path) const {
  const auto fail = [&](const std::string& reason) {
    return std::runtime_error("Unable to write to " + path + ": " + reason);
  };
  zip_error_t error;
  zip_error_init(&error);
  Source buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
  Archive out(buffer ? zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error) : nullptr);
  if (!out) throw fail(ZipErrorText(&error));
  zip_error_fini(&error);
  zip_source_keep(buffer.get());  // read back after the archive is closed
  zip_t* in = template_->archive.get();
  const zip_int64_t count = zip_get_num_entries(in, 0);
  for (zip_int64_t index = 0; index < count; ++index) {
    const char* name = zip_get_name(in, static_cast<zip_uint64_t>(index), 0);
    Source part(index == template_->sheetIndex
                    ? zip_source_buffer(out.get(), sheetXml.data(), sheetXml.size(), 0)
                    : zip_source_zip(out.get(), in, static_cast<zip_uint64_t>(index),
                                     ZIP_FL_COMPRESSED, 0, -1));
    const zip_int64_t added =
        part ? zip_file_add(out.get(), name, part.get(), ZIP_FL_ENC_UTF_8) : -1;
    if (added < 0) throw fail(zip_strerror(out.get()));
    part.release();  // the archive owns it now
    if (index == template_->sheetIndex)
      zip_set_file_compression(out.get(), static_cast<zip_uint64_t>(added), ZIP_CM_DEFLATE, 1);
  }
  if (zip_close(out.get()) != 0) throw fail(zip_strerror(out.get()));
  out.release();  // closed
  zip_stat_t stat;
  if (zip_source_stat(buffer.get(), &stat) != 0 || zip_source_open(buffer.get()) != 0)
    throw fail(zip_error_strerror(zip_source_error(buffer.get())));
  std::string bytes(stat.size, '\0');
  const zip_int64_t got = zip_source_read(buffer.get(), bytes.data(), stat.size);
  zip_source_close(buffer.get());
  if (got != static_cast<zip_int64_t>(stat.size)) throw fail("the workbook cannot be read back");
  return bytes;
}

}  // namespace tessel
