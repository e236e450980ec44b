#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "store/PackedGridRows.h"
#include "store/PackedRow.h"
#include "store/PageCache.h"
#include "store/RowLayout.h"

namespace tessel {

class Database;
class Statement;

// The order of paged rows.
enum class PageOrder {
  // By the measurement date, newest first, then the order written, last first; rows without a
  // measurement date last, newest written first. The history's.
  NewestMeasuredFirst,
  // The order written, first first: the result table's as the database holds it.
  AsWritten,
};

// A read-only window over a table's rows in an order, every row counted at opening and read a
// page at a time where it is looked at. Opening reads the order once, keeping where each page
// begins, so any page is one seek away however long the table is; only those positions and a
// few pages of rows are held, so memory does not grow with the table.
//
// GUI thread only. Open and EnsureRead throw DatabaseError naming the query; in a grid, a page
// that cannot be read shows as empty rows and is read again when next looked at.
class PagedRows : public PackedGridRows {
 public:
  static constexpr int kPageRows = 256;

  // filter: the condition rows must meet, with named parameters set by SetParameter.
  PagedRows(std::string name, TableDef table, std::string filter, PageOrder order);

  const std::string& Name() const { return layout_.QueryName(); }
  RowLayout& Layout() { return layout_; }
  void SetParameter(const std::string& name, FieldType type, FieldValue value);
  // A condition rows must meet besides the filter, with its named parameters; "" for none. Holds
  // from the next Open.
  void SetCondition(std::string condition) { condition_ = std::move(condition); }

  // Checks the table, makes the index that serves the order if it is missing, and counts the rows.
  void Open(Database& db);
  void Close();
  bool Active() const { return db_ != nullptr; }
  // Reads the rows again where they are looked at next, as their calculated fields changed.
  void Recalculate();

  // NewestMeasuredFirst: the first row measured before the moment, the newest of them.
  // ShownCount() when none is.
  int FirstRowBefore(TDateTime moment) const;

  int ShownCount() const override { return rows_; }
  void EnsureRead(int row) const override;
  // Reads the rows page by page as the grid's pages are read, without packing or keeping them.
  void Walk(const std::function<void(int row)>& visit) const override;
  void SetObserver(ResultSetObserver* observer) override { observer_ = observer; }

 private:
  // Where a row stands in the order: its measurement date as stored (null: none) and its rowid.
  struct Position {
    FieldValue date;
    std::int64_t rowId = 0;
  };

  // The filter and the condition, for a WHERE clause.
  std::string Where() const;
  // Runs visit on each row of a page, in order, with the statement on it; the statement selects
  // rowid and fDate first, then, when whole, every column.
  void ForEachRow(int page, bool whole, const std::function<void(const Statement&)>& visit) const;
  // The same for up to wanted rows from a row's position on.
  void ForEachRow(const Position& start, int wanted, bool whole,
                  const std::function<void(const Statement&)>& visit) const;
  // Up to limit rows meeting the condition besides the filter, from a position; returns how many.
  int ReadWhere(const std::string& condition, const char* order, const Position& from, int limit,
                bool whole, const std::function<void(const Statement&)>& visit) const;
  // The row's page, read when not held; null past the end. Throws DatabaseError.
  const std::vector<PackedRow>* Page(int row) const;
  const RowLayout& RowsLayout() const override { return layout_; }
  const PackedRow* Row(int row) const override;

  RowLayout layout_;
  std::string filter_;
  std::string condition_;
  PageOrder order_;
  QueryParameters parameters_;
  Database* db_ = nullptr;
  ResultSetObserver* observer_ = nullptr;

  int rows_ = 0;
  std::vector<Position> pageStarts_;  // the first row of each page
  mutable PageCache cache_{8};
};

}  // namespace tessel
