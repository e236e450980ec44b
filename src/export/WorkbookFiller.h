#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tessel {

// The template is missing, unreadable or not a workbook.
class NotAWorkbook : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Fills text cells into a copy of an .xlsx template: the template's parts are kept as they are,
// copied without being compressed again, except the sheet written to, where the new cells are
// merged in (taking the style of their column, so a text-formatted column stays text) and
// anything else of the sheet is kept. Cells below the template's rows are compressed as they are
// written, into an unnamed temporary file, so memory does not grow with them. Not thread-safe;
// one object per export.
class WorkbookFiller {
 public:
  // Reads the template. Throws NotAWorkbook.
  explicit WorkbookFiller(const std::string& templatePath);
  ~WorkbookFiller();
  WorkbookFiller(const WorkbookFiller&) = delete;
  WorkbookFiller& operator=(const WorkbookFiller&) = delete;

  // Makes the sheet of that name, found through the workbook's relationships, the one written to.
  // Throws std::runtime_error naming the sheet when the workbook has none of that name or it
  // cannot be read, or naming the folder when the rows' spool cannot be made in $TMPDIR.
  void ActivateSheet(std::string_view name);

  // Sets the cell at row and column (both from 1) of the active sheet to a text cell holding the
  // bytes of text: UTF-8 as it is, any other byte as the Latin-1 character of its value, control
  // characters as the workbook's escapes, so the cell reads back as the text itself. Cells within
  // the template's rows may come in any order, the last one written to a place winning; cells
  // below them come row by row, left to right. A text beyond a cell's 32,767 characters is cut
  // at the last whole character within them.
  // Throws std::logic_error without an active sheet or for a cell below the template's rows that
  // is not after the one before, std::out_of_range outside the sheet's grid, std::runtime_error
  // when the temporary file cannot be written.
  void SetCell(int row, int column, std::string_view text);

  // Writes the workbook to path by the rules of an export (see ReplaceExportFile): through a file
  // beside it that is renamed over it, so an existing file is replaced whole or kept as it was,
  // and never over one of programFiles. Throws std::runtime_error
  // "Unable to write to <path>: <reason>".
  void SaveAs(const std::string& path, const std::vector<std::string>& programFiles);

 private:
  // A cell written; its text lies in texts_.
  struct Cell {
    int row, column;
    std::size_t offset, length;
  };
  // The cells within the template's rows, sorted by row and column, the last one written to a
  // place winning.
  std::vector<Cell> SortedCells() const;
  // The sheet's text around the rows below the template's: before them and after them.
  std::pair<std::string, std::string> SheetXml() const;
  std::string_view TextOf(const Cell& cell) const {
    return {texts_.data() + cell.offset, cell.length};
  }
  void WritePackage(int fd, const std::pair<std::string, std::string>& sheet) const;

  struct Template;
  class RowStream;
  std::unique_ptr<Template> template_;
  std::unique_ptr<RowStream> rows_;  // the cells below the template's rows
  std::vector<Cell> cells_;          // within the template's rows, as written
  std::string texts_;                // their texts, one after the other
};

}  // namespace tessel
