#include "store/PagedRows.h"

#include <algorithm>

#include "store/Schema.h"
#include "store/Sqlite.h"

namespace tessel {

namespace {

// A column as the database holds it, so that it can be bound back and compare equal.
FieldValue RawValue(const Statement& row, int column) {
  if (row.IsNull(column)) return {};
  if (row.IsText(column)) return row.Text(column);
  if (row.IsInteger(column)) return row.Integer(column);
  return row.Float(column);
}

// Whether a stored date sorts below a date text as the database sorts them: numbers below texts,
// texts byte by byte. Null is no date and never before one.
bool StoredBefore(const FieldValue& stored, const std::string& text) {
  if (IsNull(stored)) return false;
  const auto* storedText = std::get_if<std::string>(&stored);
  return storedText == nullptr || *storedText < text;
}

}  // namespace

PagedRows::PagedRows(std::string name, TableDef table, std::string filter, PageOrder order)
    : layout_(std::move(name), std::move(table)), filter_(std::move(filter)), order_(order) {}

std::string PagedRows::Where() const {
  return "(" + filter_ + ")" + (condition_.empty() ? "" : " AND (" + condition_ + ")");
}

void PagedRows::SetParameter(const std::string& name, FieldType type, FieldValue value) {
  parameters_.Set(name, type, std::move(value));
}

void PagedRows::Open(Database& db) {
  Close();
  try {
    CheckTable(db, Name(), layout_.Table());
    // One pass over the order: the count, and where each page begins.
    const std::string from = " FROM " + layout_.Table().name + " WHERE " + Where();
    int rows = 0;
    const auto count = [&](const std::string& sql) {
      Statement part(db, sql);
      parameters_.BindTo(part);
      for (; part.Step(); ++rows) {
        if (rows % kPageRows == 0) pageStarts_.push_back({RawValue(part, 0), part.Integer(1)});
      }
    };
    if (order_ == PageOrder::NewestMeasuredFirst) {
      count("SELECT fDate, rowid" + from +
            " AND fDate IS NOT NULL ORDER BY fDate DESC, rowid DESC");
      count("SELECT NULL, rowid" + from + " AND fDate IS NULL ORDER BY rowid DESC");
    } else {
      count("SELECT NULL, rowid" + from + " ORDER BY rowid");
    }
    rows_ = rows;
    db_ = &db;
  } catch (const DatabaseError& error) {
    Close();
    throw WithQueryName(Name(), error);
  }
  if (observer_) observer_->Reset();
}

void PagedRows::Close() {
  db_ = nullptr;
  rows_ = 0;
  pageStarts_.clear();
  cache_.Clear();
  if (observer_) observer_->Reset();
}

int PagedRows::FirstRowBefore(TDateTime moment) const {
  const std::string bound = DateTimeToDbText(moment);
  // The first page that begins before the moment, or with the undated rows; the row sought is in
  // the page above it or is its first.
  const auto page =
      std::partition_point(pageStarts_.begin(), pageStarts_.end(), [&bound](const Position& start) {
        return !IsNull(start.date) && !StoredBefore(start.date, bound);
      });
  const int number = static_cast<int>(page - pageStarts_.begin());
  int row = number * kPageRows;
  if (number > 0) {
    int at = (number - 1) * kPageRows;
    bool found = false;
    ForEachRow(number - 1, false, [&](const Statement& statement) {
      if (!found && StoredBefore(RawValue(statement, 1), bound)) {
        found = true;
        row = at;
      }
      ++at;
    });
  }
  const bool dated =
      row < rows_ && !IsNull(pageStarts_[static_cast<std::size_t>(row / kPageRows)].date);
  return row % kPageRows != 0 || dated ? row : rows_;
}

void PagedRows::ForEachRow(int page, bool whole,
                           const std::function<void(const Statement&)>& visit) const {
  ForEachRow(pageStarts_[static_cast<std::size_t>(page)],
             std::min(kPageRows, rows_ - page * kPageRows), whole, visit);
}

void PagedRows::ForEachRow(const Position& start, int wanted, bool whole,
                           const std::function<void(const Statement&)>& visit) const {
  if (order_ == PageOrder::AsWritten) {
    ReadWhere("rowid >= :FromRow", "rowid", start, wanted, whole, visit);
    return;
  }
  if (IsNull(start.date)) {
    ReadWhere("fDate IS NULL AND rowid <= :FromRow", "rowid DESC", start, wanted, whole, visit);
    return;
  }
  // As three seeks: the rest of the page's first date, the older dates, the undated rows.
  int read = ReadWhere("fDate = :FromDate AND rowid <= :FromRow", "rowid DESC", start, wanted,
                       whole, visit);
  if (read < wanted) {
    read += ReadWhere("fDate < :FromDate", "fDate DESC, rowid DESC", start, wanted - read, whole,
                      visit);
  }
  if (read < wanted) ReadWhere("fDate IS NULL", "rowid DESC", start, wanted - read, whole, visit);
}

int PagedRows::ReadWhere(const std::string& condition, const char* order, const Position& from,
                         int limit, bool whole,
                         const std::function<void(const Statement&)>& visit) const {
  Statement select(*db_, "SELECT rowid, fDate" + std::string(whole ? ", *" : "") + " FROM " +
                             layout_.Table().name + " WHERE " + Where() + " AND " + condition +
                             " ORDER BY " + order + " LIMIT " + std::to_string(limit));
  parameters_.BindTo(select);
  if (const int date = select.ParameterIndex(":FromDate"))
    BindField(select, date, from.date, FieldType::Text);
  if (const int row = select.ParameterIndex(":FromRow")) select.Bind(row, from.rowId);
  int read = 0;
  for (; select.Step(); ++read)
    visit(select);
  return read;
}

const std::vector<PackedRow>* PagedRows::Page(int row) const {
  if (row < 0 || row >= rows_ || !db_) return nullptr;
  const int number = row / kPageRows;
  if (const std::vector<PackedRow>* held = cache_.Find(number)) return held;
  std::vector<PackedRow> rows;
  std::vector<int> columns;
  std::vector<FieldValue> stored;
  try {
    ForEachRow(number, true, [&](const Statement& select) {
      // Every statement selects the same columns.
      if (columns.empty()) columns = layout_.StatementColumns(select);
      layout_.ReadStored(select, columns, stored);
      rows.push_back(layout_.Pack(stored));
    });
  } catch (const DatabaseError& error) {
    throw WithQueryName(Name(), error);
  }
  return cache_.Keep(number, std::move(rows));
}

void PagedRows::Walk(const std::function<void(int row)>& visit) const {
  if (rows_ == 0) return;
  const VisitGuard guard(visiting_);
  std::vector<int> columns;
  std::vector<FieldValue> calculated;
  int row = 0;
  try {
    // From the first row on, as one read and not a page at a time.
    ForEachRow(pageStarts_.front(), rows_, true, [&](const Statement& select) {
      if (columns.empty()) columns = layout_.StatementColumns(select);
      layout_.ReadStored(select, columns, visiting_.values);
      layout_.Calculate(visiting_.values, calculated);
      visiting_.values.insert(visiting_.values.end(), std::make_move_iterator(calculated.begin()),
                              std::make_move_iterator(calculated.end()));
      visiting_.row = row;
      visit(row++);
    });
  } catch (const DatabaseError& error) {
    throw WithQueryName(Name(), error);
  }
  // Rows counted at opening that are gone read as empty, as in the grid.
  visiting_.values.clear();
  for (; row < rows_; ++row) {
    visiting_.row = row;
    visit(row);
  }
}

void PagedRows::Recalculate() {
  cache_.Clear();
  if (observer_) observer_->Reset();
}

void PagedRows::EnsureRead(int row) const {
  Page(row);
}

const PackedRow* PagedRows::Row(int row) const {
  return RowOfPage<DatabaseError>(row, kPageRows, [this](int at) { return Page(at); });
}

}  // namespace tessel
