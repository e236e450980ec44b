/*
 * Pages through a table by position instead of by row count: each page is selected by comparing
 * with the last row of the page before it. Open must come first; FetchMore then adds pages at the
 * end, noting where each starts and telling the observer. Value and DisplayText go through Row,
 * which finds the page in a small cache or reads it again from its noted start.
 */
#include "store/HistoryPages.h"

#include <algorithm>

#include "store/Schema.h"
#include "store/Sqlite.h"

namespace tessel {

namespace {

// With 256 rows a page, at most 2048 rows are in memory.
constexpr std::size_t kPagesKept = 8;

// A column as the database holds it, so that it can be bound back and compare equal.
FieldValue RawValue(const Statement& row, int column) {
  if (row.IsNull(column)) return {};
  if (row.IsText(column)) return row.Text(column);
  if (row.IsInteger(column)) return row.Integer(column);
  return row.Float(column);
}

void BindRaw(Statement& statement, const std::string& name, const FieldValue& value) {
  BindField(statement, statement.ParameterIndex(name), value, FieldType::Text);
}

}  // namespace

HistoryPages::HistoryPages(std::string name, TableDef table, std::string filter)
    : layout_(std::move(name), std::move(table)), filter_(std::move(filter)) {}

void HistoryPages::SetParameter(const std::string& name, FieldType type, FieldValue value) {
  parameters_.Set(name, type, std::move(value));
}

// Closing first makes a second opening start again from the newest row; the parameters set earlier
// are kept.
void HistoryPages::Open(Database& db) {
  Close();
  try {
    CheckTable(db, Name(), layout_.Table());
    try {
      CreateHistoryOrderIndex(db);
    } catch (const DatabaseError&) {
      // Without it the pages are slower to read, not wrong: a full disk must not hide the history.
    }
    // Set before the first fetch, which does nothing while there is no database.
    db_ = &db;
    FetchMore();
  } catch (const DatabaseError& error) {
    Close();
    throw WithQueryName(Name(), error);
  }
}

void HistoryPages::Close() {
  db_ = nullptr;
  rows_ = 0;
  exhausted_ = false;
  pageStarts_.clear();
  cache_.clear();
  if (observer_) observer_->Reset();
}

void HistoryPages::FetchMore() {
  if (!CanFetchMore()) return;
  // A copy, because Read moves next_ forward row by row while it still needs the starting
  // position.
  const Position after = next_;
  Position first;
  std::vector<PackedRow> rows;
  try {
    rows = Read(rows_ == 0 ? nullptr : &after, false, first, next_);
  } catch (const DatabaseError& error) {
    // Asked again at every scroll, it would fail again: the rest waits for the next opening.
    exhausted_ = true;
    throw WithQueryName(Name(), error);
  }
  // A short page means the end. With exactly 512 rows the third fetch comes back empty and ends
  // it. Every page but the last is therefore full, which Row relies on to compute page numbers.
  exhausted_ = rows.size() < static_cast<std::size_t>(kPageRows);
  if (rows.empty()) return;
  const int count = static_cast<int>(rows.size());
  pageStarts_.push_back(first);
  // The page is cached and counted before the observer hears of it, so it can read the new rows at
  // once.
  Keep(static_cast<int>(pageStarts_.size()) - 1, std::move(rows));
  rows_ += count;
  if (observer_) observer_->RowsAppended(rows_ - count, count);
}

// One page can span both parts: if only 200 placed rows remain, the unplaced part is asked for the
// other 56.
std::vector<PackedRow> HistoryPages::Read(const Position* from, bool inclusive, Position& first,
                                          Position& last) const {
  std::vector<PackedRow> rows;
  if (!from || from->placed) ReadPart(true, from, inclusive, kPageRows, rows, first, last);
  // The unplaced rows follow the placed ones, from their first.
  if (rows.size() < static_cast<std::size_t>(kPageRows)) {
    // A position among the placed rows means nothing to the unplaced part, which then starts from
    // its beginning.
    const bool within = from && !from->placed;
    Position unplacedFirst;
    const bool none = rows.empty();
    ReadPart(false, within ? from : nullptr, within && inclusive,
             kPageRows - static_cast<int>(rows.size()), rows, unplacedFirst, last);
    if (none) first = unplacedFirst;
  }
  return rows;
}

// Appends to rows. The parts are separate queries because a comparison with NULL is never true in
// SQL, so a row lacking either column would be lost from a comparison by position.
void HistoryPages::ReadPart(bool placed, const Position* from, bool inclusive, int limit,
                            std::vector<PackedRow>& rows, Position& first, Position& last) const {
  const std::string order = placed ? "fDateTime DESC, fMeterType DESC, rowid DESC" : "rowid DESC";
  std::string sql = "SELECT rowid, * FROM " + layout_.Table().name + " WHERE (" + filter_ +
                    ") AND " +
                    (placed ? "fDateTime IS NOT NULL AND fMeterType IS NOT NULL"
                            : "(fDateTime IS NULL OR fMeterType IS NULL)");
  const char* compare = inclusive ? " <= " : " < ";
  if (from) {
    // The row values compare column by column, in the same order as the sort. The unique rowid
    // settles ties, so rows with equal date-time and meter type are neither skipped nor repeated
    // between pages.
    sql += placed ? std::string(" AND (fDateTime, fMeterType, rowid)") + compare +
                        "(:FromDateTime, :FromMeterType, :FromRow)"
                  : std::string(" AND rowid") + compare + ":FromRow";
  }
  sql += " ORDER BY " + order + " LIMIT " + std::to_string(limit);

  Statement select(*db_, sql);
  parameters_.BindTo(select);
  if (from) {
    if (placed) {
      BindRaw(select, ":FromDateTime", from->dateTime);
      BindRaw(select, ":FromMeterType", from->meterType);
    }
    select.Bind(select.ParameterIndex(":FromRow"), from->rowId);
  }
  const std::vector<int> columns = layout_.StatementColumns(select);
  const int dateTime = columns[static_cast<std::size_t>(layout_.CheckedIndex("fDateTime"))];
  const int meterType = columns[static_cast<std::size_t>(layout_.CheckedIndex("fMeterType"))];
  std::vector<FieldValue> stored;
  const std::size_t before = rows.size();
  while (select.Step()) {
    layout_.ReadStored(select, columns, stored);
    rows.push_back(layout_.Pack(stored));
    // Positions keep the raw column values, since they are compared with the table's own in a
    // later query. Column 0 is the rowid, selected ahead of the table's columns.
    last = {placed, RawValue(select, dateTime), RawValue(select, meterType), select.Integer(0)};
    // Counted from before, as rows may already hold the placed part of the page.
    if (rows.size() == before + 1) first = last;
  }
}

// Row 600 is in page 2 at index 88. The pointer lasts only while its page stays cached, so callers
// use it at once and do not keep it.
const PackedRow* HistoryPages::Row(int row) const {
  if (row < 0 || row >= rows_) return nullptr;
  const int number = row / kPageRows;
  const auto at = static_cast<std::size_t>(row % kPageRows);
  auto page = std::find_if(cache_.begin(), cache_.end(),
                           [number](const Page& p) { return p.number == number; });
  if (page == cache_.end()) {
    if (!db_) return nullptr;
    Position first, last;
    try {
      // Inclusive, because the noted start is the page's own first row, unlike in FetchMore, where
      // the position belongs to the page before.
      Keep(number, Read(&pageStarts_[static_cast<std::size_t>(number)], true, first, last));
    } catch (const DatabaseError&) {
      return nullptr;  // shown empty; the next showing of the page reads it again
    }
    page = cache_.begin();
  } else if (page != cache_.begin()) {
    // Moves the list node to the front without copying its rows.
    cache_.splice(cache_.begin(), cache_, page);
    page = cache_.begin();
  }
  // A page read again can be shorter than it was if rows have gone from the table since.
  return at < page->rows.size() ? &page->rows[at] : nullptr;
}

// The new page goes to the front, where Row expects it; the one dropped is the least recently
// used.
void HistoryPages::Keep(int number, std::vector<PackedRow> rows) const {
  cache_.push_front({number, std::move(rows)});
  if (cache_.size() > kPagesKept) cache_.pop_back();
}

FieldValue HistoryPages::Value(int row, int field) const {
  const PackedRow* values = Row(row);
  return values ? values->Get(static_cast<std::size_t>(field)) : FieldValue();
}

std::string HistoryPages::DisplayText(int row, int field) const {
  const PackedRow* values = Row(row);
  return values ? layout_.DisplayText(*values, field) : std::string();
}

}  // namespace tessel
