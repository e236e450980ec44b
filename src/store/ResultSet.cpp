/*
 * Holds the rows of one query in memory, takes new ones and writes them back as a batch. Open
 * reads and sorts a snapshot; Append, SetValue and Post build a row at its end, and UpdateBatch
 * inserts the posted rows and gives them their numbers. The row being appended lives outside the
 * snapshot until Post and is addressed by the index just past the last row. Changes reach the
 * observer through the Notify methods, which collect them while controls are disabled.
 */
#include "store/ResultSet.h"

#include <algorithm>
#include <stdexcept>

#include "shell/AsciiText.h"
#include "store/Sqlite.h"

namespace tessel {

namespace {

// Nulls first, then numbers, then texts, as the database orders them.
bool Less(const FieldValue& a, const FieldValue& b) {
  // Values of different kinds are ranked null 0, number 1, text 2 (index 3 of the variant). Two
  // numbers of different kinds share a rank and are compared as floats, so integer 2 comes before
  // 2.5.
  if (a.index() != b.index()) {
    const auto rank = [](const FieldValue& v) { return IsNull(v) ? 0 : v.index() == 3 ? 2 : 1; };
    if (rank(a) != rank(b)) return rank(a) < rank(b);
    return AsFloat(a) < AsFloat(b);
  }
  return a < b;
}

}  // namespace

ResultSet::ResultSet(std::string name, TableDef table, std::string sql)
    : layout_(std::move(name), std::move(table)), sql_(std::move(sql)) {}

void ResultSet::SetCalculatedFields(std::vector<FieldDef> fields, Calculator calculator) {
  layout_.SetCalculatedFields(std::move(fields), std::move(calculator));
}

void ResultSet::SetBlankDisplayFields(const std::set<std::string>& names) {
  layout_.SetBlankDisplayFields(names);
}

std::string ResultSet::DisplayText(int row, int field) const {
  // The unposted row is packed for each call, so its calculated fields follow the values set so
  // far.
  if (appending_ && row == static_cast<int>(rows_.size()))
    return layout_.DisplayText(layout_.Pack(appended_), field);
  return layout_.DisplayText(rows_.at(static_cast<std::size_t>(row)).values, field);
}

void ResultSet::SetParameter(const std::string& name, FieldType type, FieldValue value) {
  parameters_.Set(name, type, std::move(value));
}

void ResultSet::ReadSnapshot(Database& db) {
  CheckTable(db, Name(), layout_.Table());
  Statement select(db, sql_);
  parameters_.BindTo(select);
  const std::vector<int> columns = layout_.StatementColumns(select);
  std::vector<FieldValue> values;
  while (select.Step()) {
    layout_.ReadStored(select, columns, values);
    rows_.push_back({layout_.Pack(values), false});
  }
}

// Starts from nothing: posted rows not yet written and a row being appended are dropped, so a
// caller that wants them kept writes the batch first. The database is remembered before reading,
// so Open without an argument can try again after a failure.
void ResultSet::Open(Database& db) {
  rows_.clear();
  pending_ = 0;
  firstPending_ = 0;
  appending_ = false;
  active_ = false;
  db_ = &db;
  try {
    ReadSnapshot(db);
  } catch (const DatabaseError& error) {
    // Rows read before the error are dropped too, and the observer hears of the empty set before
    // the error goes on.
    rows_.clear();
    NotifyReset();
    throw WithQueryName(Name(), error);
  }
  active_ = true;
  // Sorting comes before the notice, so the observer finds the rows in their final order.
  ApplySort();
  NotifyReset();
}

void ResultSet::Open() {
  if (!db_) throw std::logic_error(Name() + ": No connection to open the query on");
  Open(*db_);
}

void ResultSet::Recalculate() {
  const std::size_t stored = layout_.Fields().size();
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    std::vector<FieldValue> values = rows_[i].values.Unpack();
    // The unpacked row also has the old calculated values. They are cut off because Pack expects
    // stored fields alone and adds the new ones behind them.
    values.resize(stored);
    rows_[i].values = layout_.Pack(values);
    NotifyChanged(static_cast<int>(i));
  }
}

void ResultSet::Requery() {
  RequireActive();
  Open(*db_);
}

void ResultSet::Close() {
  rows_.clear();
  pending_ = 0;
  firstPending_ = 0;
  appending_ = false;
  active_ = false;
  NotifyReset();
}

void ResultSet::Sort(std::string_view field) {
  // An unknown name throws here, before the order or the rows change.
  sortField_ = CheckedIndex(field);
  ApplySort();
  firstPending_ = 0;  // pending rows may have moved
  NotifyReset();
}

void ResultSet::ApplySort() {
  if (sortField_ < 0) return;
  const auto field = static_cast<std::size_t>(sortField_);
  // A stable sort keeps rows with equal values in the order they had, at an opening that of the
  // statement.
  std::stable_sort(rows_.begin(), rows_.end(), [field](const Row& a, const Row& b) {
    return Less(a.values.Get(field), b.values.Get(field));
  });
}

int ResultSet::RecordCount() const {
  return static_cast<int>(rows_.size()) + (appending_ ? 1 : 0);
}

FieldValue ResultSet::Value(int row, int field) const {
  const auto index = static_cast<std::size_t>(field);
  if (appending_ && row == static_cast<int>(rows_.size())) {
    // The row being appended holds stored fields only. With 5 of them, index 5 is the first
    // calculated field and has to be computed by packing.
    if (index < appended_.size()) return appended_[index];
    return layout_.Pack(appended_).Get(index);
  }
  return rows_.at(static_cast<std::size_t>(row)).values.Get(index);
}

FieldValue ResultSet::Value(int row, std::string_view field) const {
  return Value(row, CheckedIndex(field));
}

void ResultSet::RequireActive() const {
  if (!active_)
    throw std::logic_error(Name() + ": Cannot perform this operation on a closed dataset");
}

void ResultSet::Append() {
  RequireActive();
  // A row still open is posted, not lost, when the next one is started.
  if (appending_) Post();
  appended_.assign(Fields().size(), FieldValue());
  appending_ = true;
}

void ResultSet::SetValue(int field, FieldValue value) {
  if (!appending_) throw std::logic_error(Name() + ": Dataset not in edit or insert mode");
  const auto index = static_cast<std::size_t>(field);
  // Calculated fields lie beyond Fields() and are refused along with the auto-increment field,
  // which the database numbers.
  if (index >= Fields().size() || Fields()[index].type == FieldType::AutoInc) {
    throw std::logic_error(Name() + ": Field '" + FieldName(field) + "' cannot be modified");
  }
  appended_[index] = std::move(value);
}

void ResultSet::SetValue(std::string_view field, FieldValue value) {
  SetValue(CheckedIndex(field), std::move(value));
}

void ResultSet::Post() {
  if (!appending_) throw std::logic_error(Name() + ": Dataset not in edit or insert mode");
  rows_.push_back({layout_.Pack(appended_), true});
  // Only the first row of a batch sets the mark; later ones go behind it.
  if (pending_++ == 0) firstPending_ = rows_.size() - 1;
  appending_ = false;
  NotifyAppended(static_cast<int>(rows_.size()) - 1);
}

void ResultSet::Cancel() {
  // No notice is needed, since the observer was never told of the row. Append clears the old
  // values before they are used again.
  appending_ = false;
}

bool ResultSet::Pending(int row) const {
  return row >= 0 && row < static_cast<int>(rows_.size()) &&
         rows_[static_cast<std::size_t>(row)].pending;
}

// Inserts the posted rows in snapshot order; a row still being appended is not among them. The
// rows' own state changes only after the commit, so a failure leaves them pending for another
// attempt.
void ResultSet::UpdateBatch() {
  RequireActive();
  if (pending_ == 0) return;
  const std::vector<FieldDef>& fields = Fields();
  std::string columns, values;
  // The field count stands for a table without an auto-increment field.
  std::size_t idField = fields.size();
  for (std::size_t f = 0; f < fields.size(); ++f) {
    if (fields[f].type == FieldType::AutoInc) {
      idField = f;
      continue;
    }
    // Both lists grow together, so one test places both commas: for fields ID (auto-increment), A
    // and B they become "A, B" and "?, ?".
    columns += (values.empty() ? "" : ", ") + fields[f].name;
    values += values.empty() ? "?" : ", ?";
  }

  std::vector<std::pair<std::size_t, std::int64_t>> numbered;
  try {
    Transaction transaction(*db_);
    Statement insert(
        *db_, "INSERT INTO " + layout_.Table().name + " (" + columns + ") VALUES (" + values + ")");
    for (std::size_t r = firstPending_; r < rows_.size(); ++r) {
      if (!rows_[r].pending) continue;
      insert.Reset();
      // The packed fields are bound as they are: the stored ones come first, in table order.
      PackedRow::Cursor field(rows_[r].values);
      int parameter = 0;
      // The cursor moves over the auto-increment field too, but the parameter number does not:
      // with ID, A and B, field 2 is bound as parameter 2. The bound on f ends the loop before the
      // calculated fields.
      for (std::size_t f = 0; f < fields.size() && field.Next(); ++f) {
        if (f == idField) continue;
        ++parameter;
        switch (field.What()) {
          case PackedRow::Cursor::Kind::Integer:
            insert.Bind(parameter, field.Integer());
            break;
          case PackedRow::Cursor::Kind::Float:
            if (fields[f].type == FieldType::DateTime) {
              insert.Bind(parameter, DateTimeToDbText(field.Float()));
            } else {
              insert.Bind(parameter, field.Float());
            }
            break;
          case PackedRow::Cursor::Kind::Text:
            insert.Bind(parameter, field.Text());
            break;
          case PackedRow::Cursor::Kind::Null:
            insert.BindNull(parameter);
            break;
        }
      }
      insert.Step();
      numbered.emplace_back(r, db_->LastInsertRowId());
    }
    transaction.Commit();
  } catch (const DatabaseError& error) {
    throw WithQueryName(Name(), error);
  }
  for (const auto& [r, id] : numbered) {
    rows_[r].pending = false;
    if (idField < fields.size()) {
      rows_[r].values.SetInteger(idField, id);
      NotifyChanged(static_cast<int>(r));
    }
  }
  pending_ = 0;
  firstPending_ = rows_.size();
}

void ResultSet::DisableControls() {
  ++controlsDisabled_;
}

void ResultSet::EnableControls() {
  // Only the call that matches the outermost DisableControls delivers what was missed.
  if (controlsDisabled_ == 0 || --controlsDisabled_ > 0) return;
  if (!observer_) return;
  // A reset makes the observer read everything again, so single changes and appends are not told
  // besides it.
  if (missedReset_) {
    observer_->Reset();
  } else {
    for (const int row : missedChanges_)
      observer_->RowChanged(row);
    // All missed appends are told as one range: from row 10 with 13 rows now, that is 3 rows from
    // 10.
    if (missedAppendFrom_ >= 0) {
      observer_->RowsAppended(missedAppendFrom_,
                              static_cast<int>(rows_.size()) - missedAppendFrom_);
    }
  }
  missedReset_ = false;
  missedAppendFrom_ = -1;
  missedChanges_.clear();
}

void ResultSet::NotifyAppended(int row) {
  if (controlsDisabled_ == 0) {
    if (observer_) observer_->RowsAppended(row, 1);
  } else if (missedAppendFrom_ < 0) {
    missedAppendFrom_ = row;
  }
}

void ResultSet::NotifyChanged(int row) {
  if (controlsDisabled_ == 0) {
    // A change in a row that the missed append will announce anyway is not kept: with appends from
    // row 10, a change of row 12 is left out and one of row 4 is noted.
    if (observer_) observer_->RowChanged(row);
  } else if (missedAppendFrom_ < 0 || row < missedAppendFrom_) {
    missedChanges_.insert(row);
  }
}

void ResultSet::NotifyReset() {
  if (controlsDisabled_ == 0) {
    if (observer_) observer_->Reset();
  } else {
    missedReset_ = true;
  }
}

}  // namespace tessel
