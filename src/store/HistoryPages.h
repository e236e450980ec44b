#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "store/GridRows.h"
#include "store/PackedRow.h"
#include "store/RowLayout.h"

namespace tessel {

class Database;
class Statement;

// A read-only window over a table that only grows: its rows newest first (by date-time, then
// meter type, then the order they were written), read a page at a time as they are scrolled to.
// Only the position of each page and a few pages of rows are held, so memory stays flat however
// long the table is; a page dropped from memory is read again by its position. Rows missing
// their date-time or meter type cannot be placed by them and come last, newest written first.
//
// GUI thread only. Open and FetchMore throw DatabaseError naming the query.
class HistoryPages : public GridRows {
 public:
  static constexpr int kPageRows = 256;

  // filter: the condition rows must meet, with named parameters set by SetParameter.
  HistoryPages(std::string name, TableDef table, std::string filter);

  const std::string& Name() const { return layout_.QueryName(); }
  RowLayout& Layout() { return layout_; }
  void SetParameter(const std::string& name, FieldType type, FieldValue value);

  // Checks the table, makes the index that serves the order if it is missing, and reads the first
  // page.
  void Open(Database& db);
  void Close();
  bool Active() const { return db_ != nullptr; }

  int CheckedIndex(std::string_view field) const override { return layout_.CheckedIndex(field); }
  int ShownCount() const override { return rows_; }
  FieldValue Value(int row, int field) const override;
  std::string DisplayText(int row, int field) const override;
  bool CanFetchMore() const override { return db_ != nullptr && !exhausted_; }
  void FetchMore() override;
  void SetObserver(ResultSetObserver* observer) override { observer_ = observer; }

 private:
  // Where a row stands in the order; pages start at one.
  struct Position {
    bool placed = true;  // false: its date-time or meter type is missing
    FieldValue dateTime, meterType;
    std::int64_t rowId = 0;
  };
  struct Page {
    int number;
    std::vector<PackedRow> rows;
  };

  // Up to kPageRows rows in the order: from the first, or from a position, itself included or
  // not. Sets the positions of the first and the last row read.
  std::vector<PackedRow> Read(const Position* from, bool inclusive, Position& first,
                              Position& last) const;
  // The same within the placed or the unplaced rows alone.
  void ReadPart(bool placed, const Position* from, bool inclusive, int limit,
                std::vector<PackedRow>& rows, Position& first, Position& last) const;
  const PackedRow* Row(int row) const;
  void Keep(int number, std::vector<PackedRow> rows) const;

  RowLayout layout_;
  std::string filter_;
  QueryParameters parameters_;
  Database* db_ = nullptr;
  ResultSetObserver* observer_ = nullptr;

  int rows_ = 0;
  bool exhausted_ = false;
  std::vector<Position> pageStarts_;
  Position next_;                  // the last row read; the next page follows it
  mutable std::list<Page> cache_;  // most recently used first
};

}  // namespace tessel
