#include "export/WorkbookFiller.h"

#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <pugixml.hpp>
#include <system_error>
#include <vector>

#include "export/Deflater.h"
#include "export/PieceWorker.h"
#include "export/ZipWriter.h"
#include "shell/FileRead.h"
#include "shell/FileReplace.h"
#include "shell/TemporaryFile.h"
#include "shell/Utf8.h"

namespace tessel {

namespace {

constexpr int kMaxRow = 1048576;
constexpr int kMaxColumn = 16384;
// The sheet is most of the workbook and written while the user waits: fastest, not smallest.
constexpr int kSheetLevel = 1;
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

// A spreadsheet cell holds at most 32,767 characters (UTF-16 units): a longer text is cut at the
// last whole character within them, or the program opening the workbook refuses or cuts it.
std::string_view WithinCellLimit(std::string_view text) {
  constexpr std::size_t kMaxUnits = 32767;
  if (text.size() <= kMaxUnits) return text;
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    units += NextCharacter(text, i) >= 0x10000 ? 2 : 1;
    if (units > kMaxUnits) return text.substr(0, start);
  }
  return text;
}

}  // namespace

struct WorkbookFiller::Template {
  std::string bytes;  // the whole template: the archive reads from it
  Archive archive;
  zip_int64_t sheetIndex = -1;
  pugi::xml_document sheet;
  int lastRow = 0;                          // the sheet's last row in the template
  int lastColumn = 1;                       // and last column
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

// The rows below the template's, as the sheet's text, deflated into an unnamed temporary file
// (only its owner can read it, and it goes with the process) as they are written.
class WorkbookFiller::RowStream {
 public:
  explicit RowStream(const std::map<int, std::string>& columnStyles)
      : styles_(columnStyles), folder_(TemporaryFolder()) {
    int fd = -1;
    try {
      fd = AnonymousFile();
    } catch (const std::system_error& error) {
      Fail(error.code().value());
    }
    file_ = ::fdopen(fd, "w+b");
    if (!file_) {
      const int error = errno;
      ::close(fd);
      Fail(error);
    }
    deflating_.emplace([this](const std::string& piece, bool flush) {
      deflater_.Add(piece, flush ? Z_SYNC_FLUSH : Z_NO_FLUSH,
                    [this](std::string_view bytes) { Store(bytes); });
    });
  }
  ~RowStream() {
    deflating_.reset();  // no more writes to the file
    std::fclose(file_);
  }
  RowStream(const RowStream&) = delete;
  RowStream& operator=(const RowStream&) = delete;

  int LastRow() const { return row_; }
  int LastColumn() const { return lastColumn_; }

  void Add(int row, int column, std::string_view text) {
    if (row < row_ || (row == row_ && (column <= column_ || !rowOpen_)))
      throw std::logic_error("Cells below the template's rows are written in order");
    if (row != row_) {
      if (rowOpen_) pending_ += "</row>";
      rowNumber_ = std::to_string(row);
      pending_ += "<row r=\"" + rowNumber_ + "\">";
      row_ = row;
      rowOpen_ = true;
    }
    column_ = column;
    lastColumn_ = std::max(lastColumn_, column);
    if (names_.size() <= static_cast<std::size_t>(column))
      names_.resize(static_cast<std::size_t>(column) + 1);
    std::string& name = names_[static_cast<std::size_t>(column)];
    if (name.empty()) name = ColumnName(column);
    pending_ += "<c r=\"";
    pending_ += name;
    pending_ += rowNumber_;
    if (const auto style = styles_.find(column); style != styles_.end()) {
      pending_ += "\" s=\"";
      pending_ += style->second;
    }
    pending_ += NeedsPreserve(text) ? "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">"
                                    : "\" t=\"inlineStr\"><is><t>";
    AppendSheetText(pending_, text, true);
    pending_ += "</t></is></c>";
    // Deflated in large pieces (a cell at a time, the checksum and deflate's set-up would cost
    // more than the compression), beside the reading of the next rows.
    if (pending_.size() >= kPiece) {
      deflating_->Add(std::move(pending_));
      pending_.clear();
      pending_.reserve(2 * kPiece);
    }
  }

  // Ends the open row and flushes the text to a byte boundary: what is in the file can be
  // followed by another deflated text. A cell for the ended row is refused after this.
  void Flush() {
    if (rowOpen_) pending_ += "</row>";
    deflating_->Add(std::move(pending_), true);
    pending_.clear();
    deflating_->Wait();
    rowOpen_ = false;
    if (std::fflush(file_) != 0) Fail();
  }

  // Of the text flushed.
  std::uint32_t Crc() const { return deflater_.Crc(); }
  std::uint64_t Size() const { return deflater_.Size(); }

  // Hands the deflated bytes written so far to sink, in pieces.
  template <typename Sink>
  void CopyTo(Sink&& sink) const {
    char buffer[1 << 16];
    for (off_t at = 0; at < stored_;) {
      const ssize_t got = ::pread(fileno(file_), buffer, sizeof buffer, at);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) Fail(got < 0 ? errno : EIO);
      sink(std::string_view(buffer, static_cast<std::size_t>(got)));
      at += got;
    }
  }

 private:
  [[noreturn]] void Fail(int error = errno) const {
    throw std::runtime_error("Cannot write the workbook's temporary file in " + folder_ + ": " +
                             std::strerror(error));
  }
  void Store(std::string_view bytes) {
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) Fail();
    stored_ += static_cast<off_t>(bytes.size());
  }

  const std::map<int, std::string>& styles_;
  const std::string folder_;  // where the file is, for the user to make room
  std::FILE* file_ = nullptr;
  off_t stored_ = 0;
  static constexpr std::size_t kPiece = 1 << 16;
  Deflater deflater_{kSheetLevel};  // the worker's while it runs; after Flush, the caller's
  std::optional<PieceWorker> deflating_;
  std::string pending_;             // the text not yet deflated
  std::vector<std::string> names_;  // column names by number
  std::string rowNumber_;
  int row_ = 0, column_ = 0, lastColumn_ = 0;
  bool rowOpen_ = false;
};

WorkbookFiller::WorkbookFiller(const std::string& templatePath)
    : template_(std::make_unique<Template>()) {
  try {
    template_->bytes = ReadWholeFile(templatePath);
  } catch (const std::system_error& error) {
    throw NotAWorkbook("Cannot read the template " + templatePath + ": " +
                       std::strerror(error.code().value()));
  }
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
  template_->lastRow = 0;
  template_->lastColumn = 1;
  for (const auto row : template_->sheet.child("worksheet").child("sheetData").children("row")) {
    template_->lastRow = std::max(template_->lastRow, row.attribute("r").as_int());
    for (const auto cell : row.children("c")) {
      template_->lastColumn =
          std::max(template_->lastColumn, ParseReference(cell.attribute("r").value()).first);
    }
  }
  cells_.clear();
  texts_.clear();
  rows_ = std::make_unique<RowStream>(template_->columnStyles);
}

void WorkbookFiller::SetCell(int row, int column, std::string_view text) {
  text = WithinCellLimit(text);
  if (template_->sheetIndex < 0) throw std::logic_error("No sheet is active");
  if (row < 1 || row > kMaxRow || column < 1 || column > kMaxColumn)
    throw std::out_of_range("No cell at row " + std::to_string(row) + ", column " +
                            std::to_string(column));
  if (row > template_->lastRow) {
    rows_->Add(row, column, text);
    return;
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

void WorkbookFiller::SaveAs(const std::string& path, const std::vector<std::string>& programFiles) {
  if (template_->sheetIndex < 0) throw std::logic_error("No sheet is active");
  const auto sheet = SheetXml();
  try {
    rows_->Flush();
  } catch (const std::runtime_error& error) {
    throw std::runtime_error("Unable to write to " + path + ": " + error.what());
  }
  ReplaceExportFile(path, programFiles, [&](int fd) {
    try {
      WritePackage(fd, sheet);
    } catch (const std::system_error&) {
      throw;  // said with the path by ReplaceFile
    } catch (const std::runtime_error& error) {
      throw std::runtime_error("Unable to write to " + path + ": " + error.what());
    }
  });
}

// The cells within the template's rows go into its tree; the rows below them are deflated apart
// and go where the tree marks their place.
std::pair<std::string, std::string> WorkbookFiller::SheetXml() const {
  pugi::xml_document sheet;
  sheet.reset(template_->sheet);
  pugi::xml_node worksheet = sheet.child("worksheet");
  pugi::xml_node data = worksheet.child("sheetData");
  if (!data) data = worksheet.append_child("sheetData");

  std::map<int, pugi::xml_node> rows;
  for (const auto row : data.children("row"))
    rows[row.attribute("r").as_int()] = row;
  const auto StyleOf = [&](int column) -> const std::string* {
    const auto style = template_->columnStyles.find(column);
    return style == template_->columnStyles.end() ? nullptr : &style->second;
  };

  const std::vector<Cell> cells = SortedCells();
  int lastColumn = std::max(template_->lastColumn, rows_->LastColumn());
  for (const Cell& cell : cells) {
    pugi::xml_node& row = rows[cell.row];
    if (!row) {
      const auto after = rows.upper_bound(cell.row);
      row = data.insert_child_before("row", after->second);
      row.append_attribute("r") = cell.row;
    }
    pugi::xml_node node;
    pugi::xml_node after;
    for (const auto existing : row.children("c")) {
      const int column = ParseReference(existing.attribute("r").value()).first;
      if (column == cell.column) node = existing;
      if (column > cell.column) {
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
      node.append_attribute("r") = (ColumnName(cell.column) + std::to_string(cell.row)).c_str();
      if (const std::string* style = StyleOf(cell.column))
        node.append_attribute("s") = style->c_str();
    }
    node.append_attribute("t") = "inlineStr";
    pugi::xml_node t = node.append_child("is").append_child("t");
    if (NeedsPreserve(TextOf(cell))) t.append_attribute("xml:space") = "preserve";
    t.text().set(SheetText(TextOf(cell)).c_str());
    lastColumn = std::max(lastColumn, cell.column);
  }

  if (pugi::xml_node dimension = worksheet.child("dimension");
      dimension && (!cells.empty() || rows_->LastRow() > 0)) {
    const int lastRow =
        std::max({template_->lastRow, rows_->LastRow(), cells.empty() ? 0 : cells.back().row});
    dimension.attribute("ref").set_value(
        ("A1:" + ColumnName(lastColumn) + std::to_string(lastRow)).c_str());
  }

  constexpr char kMark[] = "tessel-appended-rows";
  data.append_child(pugi::node_pi).set_name(kMark);
  std::string tree;
  StringWriter writer(tree);
  // The template's own declaration, when it has one, is kept as a node of the tree.
  sheet.save(writer, "", pugi::format_raw | pugi::format_no_declaration);
  const std::string mark = std::string("<?") + kMark + "?>";
  const std::size_t at = tree.rfind(mark);
  return {tree.substr(0, at), tree.substr(at + mark.size())};
}

// The template's parts, copied compressed as they are, with the sheet's text in place of its own:
// the part before the rows, the rows deflated as they came, and the part after them.
void WorkbookFiller::WritePackage(int fd, const std::pair<std::string, std::string>& sheet) const {
  ZipWriter zip(fd);
  zip_t* in = template_->archive.get();
  const zip_int64_t count = zip_get_num_entries(in, 0);
  for (zip_int64_t index = 0; index < count; ++index) {
    zip_stat_t stat;
    if (zip_stat_index(in, static_cast<zip_uint64_t>(index), 0, &stat) != 0)
      throw std::runtime_error(zip_strerror(in));
    ZipWriter::PartInfo info;
    ToDosTime(stat.mtime, info.dosTime, info.dosDate);
    zip.Begin(stat.name);
    if (index == template_->sheetIndex) {
      const auto write = [&zip](std::string_view bytes) { zip.Write(bytes); };
      Deflater before(kSheetLevel);
      before.Add(sheet.first, Z_SYNC_FLUSH, write);
      rows_->CopyTo(write);
      Deflater after(kSheetLevel);
      after.Add(sheet.second, Z_FINISH, write);
      info.crc = static_cast<std::uint32_t>(crc32_combine(
          crc32_combine(before.Crc(), rows_->Crc(), static_cast<z_off_t>(rows_->Size())),
          after.Crc(), static_cast<z_off_t>(after.Size())));
      info.size = before.Size() + rows_->Size() + after.Size();
    } else {
      zip_file_t* part = zip_fopen_index(in, static_cast<zip_uint64_t>(index), ZIP_FL_COMPRESSED);
      if (!part) throw std::runtime_error(zip_strerror(in));
      char buffer[1 << 16];
      zip_int64_t got = 0;
      while ((got = zip_fread(part, buffer, sizeof buffer)) > 0)
        zip.Write(std::string_view(buffer, static_cast<std::size_t>(got)));
      zip_fclose(part);
      if (got < 0)
        throw std::runtime_error("The template's part " + std::string(stat.name) +
                                 " cannot be read");
      info.method = static_cast<std::uint16_t>(stat.comp_method);
      info.crc = stat.crc;
      info.size = stat.size;
    }
    zip.End(info);
  }
  zip.Finish();
}

}  // namespace tessel
