#include "store/ResultSet.h"

#include <algorithm>
#include <stdexcept>

#include "shell/AsciiText.h"
#include "store/Sqlite.h"

namespace tessel {

namespace {

FieldValue ReadColumn(const Statement& row, int column, FieldType type) {
  if (row.IsNull(column)) return {};
  switch (type) {
    case FieldType::AutoInc:
    case FieldType::Integer:
    case FieldType::SmallInt:
      return row.Integer(column);
    case FieldType::Float:
      return row.Float(column);
    case FieldType::DateTime: {
      TDateTime value = 0;
      if (row.IsText(column)) {
        return DbTextToDateTime(row.Text(column), value) ? FieldValue(value) : FieldValue();
      }
      return row.Float(column);
    }
    case FieldType::Text:
      return row.Text(column);
  }
  return {};
}

void BindValue(Statement& statement, int index, const FieldValue& value, FieldType type) {
  if (const auto* number = std::get_if<std::int64_t>(&value)) {
    statement.Bind(index, *number);
  } else if (const auto* real = std::get_if<double>(&value)) {
    if (type == FieldType::DateTime) {
      statement.Bind(index, DateTimeToDbText(*real));
    } else {
      statement.Bind(index, *real);
    }
  } else if (const auto* text = std::get_if<std::string>(&value)) {
    statement.Bind(index, *text);
  } else {
    statement.BindNull(index);
  }
}

// Nulls first, then numbers, then texts, as the database orders them.
bool Less(const FieldValue& a, const FieldValue& b) {
  if (a.index() != b.index()) {
    const auto rank = [](const FieldValue& v) { return IsNull(v) ? 0 : v.index() == 3 ? 2 : 1; };
    if (rank(a) != rank(b)) return rank(a) < rank(b);
    return AsFloat(a) < AsFloat(b);
  }
  return a < b;
}

}  // namespace

ResultSet::ResultSet(std::string name, TableDef table, std::string sql)
    : name_(std::move(name)),
      table_(std::move(table)),
      sql_(std::move(sql)),
      blankDisplay_(table_.fields.size(), false) {}

int ResultSet::FieldIndex(std::string_view name) const {
  for (std::size_t i = 0; i < table_.fields.size(); ++i) {
    if (EqualsIgnoreCase(table_.fields[i].name, name)) return static_cast<int>(i);
  }
  for (std::size_t i = 0; i < calculatedFields_.size(); ++i) {
    if (EqualsIgnoreCase(calculatedFields_[i].name, name)) {
      return static_cast<int>(table_.fields.size() + i);
    }
  }
  return -1;
}

int ResultSet::CheckedIndex(std::string_view name) const {
  const int index = FieldIndex(name);
  if (index < 0) throw std::logic_error(name_ + ": Field '" + std::string(name) + "' not found");
  return index;
}

std::string ResultSet::FieldName(int field) const {
  const auto index = static_cast<std::size_t>(field);
  return index < table_.fields.size() ? table_.fields[index].name
                                      : calculatedFields_.at(index - table_.fields.size()).name;
}

void ResultSet::SetCalculatedFields(std::vector<FieldDef> fields, Calculator calculator) {
  calculatedFields_ = std::move(fields);
  calculator_ = std::move(calculator);
}

void ResultSet::SetBlankDisplayFields(const std::set<std::string>& names) {
  for (const auto& name : names)
    blankDisplay_.at(static_cast<std::size_t>(CheckedIndex(name))) = true;
}

std::string ResultSet::DisplayText(int row, int field) const {
  const auto index = static_cast<std::size_t>(field);
  if (index < blankDisplay_.size() && blankDisplay_[index]) return {};
  return AsString(Value(row, field));
}

void ResultSet::SetParameter(const std::string& name, FieldType type, FieldValue value) {
  for (auto& parameter : parameters_) {
    if (parameter.name == name) {
      parameter = {name, type, std::move(value)};
      return;
    }
  }
  parameters_.push_back({name, type, std::move(value)});
}

PackedRow ResultSet::PackWithCalculated(const std::vector<FieldValue>& stored) const {
  std::vector<FieldValue> all(stored);
  if (!calculatedFields_.empty()) {
    std::vector<FieldValue> calculated(calculatedFields_.size());
    if (calculator_) calculator_(stored, calculated);
    all.insert(all.end(), calculated.begin(), calculated.end());
  }
  return PackedRow(all);
}

void ResultSet::ReadSnapshot(Database& db) {
  CheckTable(db, name_, table_);
  Statement select(db, sql_);
  for (const auto& parameter : parameters_) {
    if (const int index = select.ParameterIndex(":" + parameter.name); index > 0) {
      BindValue(select, index, parameter.value, parameter.type);
    }
  }
  std::vector<int> columns(table_.fields.size(), -1);
  for (int c = 0; c < select.ColumnCount(); ++c) {
    const int field = FieldIndex(select.ColumnName(c));
    if (field >= 0 && field < static_cast<int>(columns.size()) &&
        columns[static_cast<std::size_t>(field)] < 0) {
      columns[static_cast<std::size_t>(field)] = c;
    }
  }
  std::vector<FieldValue> values(table_.fields.size());
  while (select.Step()) {
    for (std::size_t f = 0; f < table_.fields.size(); ++f) {
      values[f] =
          columns[f] < 0 ? FieldValue() : ReadColumn(select, columns[f], table_.fields[f].type);
    }
    rows_.push_back({PackWithCalculated(values), false});
  }
}

void ResultSet::Open(Database& db) {
  rows_.clear();
  pending_ = 0;
  appending_ = false;
  active_ = false;
  db_ = &db;
  try {
    ReadSnapshot(db);
  } catch (const DatabaseError& error) {
    rows_.clear();
    NotifyReset();
    throw NamedError(error);
  }
  active_ = true;
  ApplySort();
  NotifyReset();
}

void ResultSet::Open() {
  if (!db_) throw std::logic_error(name_ + ": No connection to open the query on");
  Open(*db_);
}

void ResultSet::Requery() {
  RequireActive();
  Open(*db_);
}

void ResultSet::Close() {
  rows_.clear();
  pending_ = 0;
  appending_ = false;
  active_ = false;
  NotifyReset();
}

void ResultSet::Sort(std::string_view field) {
  sortField_ = CheckedIndex(field);
  ApplySort();
  NotifyReset();
}

void ResultSet::ApplySort() {
  if (sortField_ < 0) return;
  const auto field = static_cast<std::size_t>(sortField_);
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
    if (index < appended_.size()) return appended_[index];
    return PackWithCalculated(appended_).Get(index);
  }
  return rows_.at(static_cast<std::size_t>(row)).values.Get(index);
}

FieldValue ResultSet::Value(int row, std::string_view field) const {
  return Value(row, CheckedIndex(field));
}

DatabaseError ResultSet::NamedError(const DatabaseError& error) const {
  const std::string text = error.what();
  return DatabaseError(text.starts_with(name_ + ": ") ? text : name_ + ": " + text);
}

void ResultSet::RequireActive() const {
  if (!active_)
    throw std::logic_error(name_ + ": Cannot perform this operation on a closed dataset");
}

void ResultSet::Append() {
  RequireActive();
  if (appending_) Post();
  appended_.assign(table_.fields.size(), FieldValue());
  appending_ = true;
}

void ResultSet::SetValue(int field, FieldValue value) {
  if (!appending_) throw std::logic_error(name_ + ": Dataset not in edit or insert mode");
  const auto index = static_cast<std::size_t>(field);
  if (index >= table_.fields.size() || table_.fields[index].type == FieldType::AutoInc) {
    throw std::logic_error(name_ + ": Field '" + FieldName(field) + "' cannot be modified");
  }
  appended_[index] = std::move(value);
}

void ResultSet::SetValue(std::string_view field, FieldValue value) {
  SetValue(CheckedIndex(field), std::move(value));
}

void ResultSet::Post() {
  if (!appending_) throw std::logic_error(name_ + ": Dataset not in edit or insert mode");
  rows_.push_back({PackWithCalculated(appended_), true});
  ++pending_;
  appending_ = false;
  NotifyAppended(static_cast<int>(rows_.size()) - 1);
}

void ResultSet::Cancel() {
  appending_ = false;
}

bool ResultSet::Pending(int row) const {
  return row >= 0 && row < static_cast<int>(rows_.size()) &&
         rows_[static_cast<std::size_t>(row)].pending;
}

void ResultSet::UpdateBatch() {
  RequireActive();
  if (pending_ == 0) return;
  std::string columns, values;
  std::vector<std::size_t> written;
  for (std::size_t f = 0; f < table_.fields.size(); ++f) {
    if (table_.fields[f].type == FieldType::AutoInc) continue;
    columns += (written.empty() ? "" : ", ") + table_.fields[f].name;
    values += written.empty() ? "?" : ", ?";
    written.push_back(f);
  }
  const auto idField = std::find_if(table_.fields.begin(), table_.fields.end(),
                                    [](const auto& f) { return f.type == FieldType::AutoInc; });

  std::vector<std::pair<std::size_t, std::int64_t>> numbered;
  try {
    Transaction transaction(*db_);
    Statement insert(*db_,
                     "INSERT INTO " + table_.name + " (" + columns + ") VALUES (" + values + ")");
    for (std::size_t r = 0; r < rows_.size(); ++r) {
      if (!rows_[r].pending) continue;
      insert.Reset();
      const std::vector<FieldValue> row = rows_[r].values.Unpack();
      for (std::size_t i = 0; i < written.size(); ++i) {
        BindValue(insert, static_cast<int>(i + 1), row[written[i]], table_.fields[written[i]].type);
      }
      insert.Step();
      numbered.emplace_back(r, db_->LastInsertRowId());
    }
    transaction.Commit();
  } catch (const DatabaseError& error) {
    throw NamedError(error);
  }
  for (const auto& [r, id] : numbered) {
    rows_[r].pending = false;
    if (idField != table_.fields.end()) {
      std::vector<FieldValue> row = rows_[r].values.Unpack();
      row[static_cast<std::size_t>(idField - table_.fields.begin())] = id;
      rows_[r].values = PackedRow(row);
      NotifyChanged(static_cast<int>(r));
    }
  }
  pending_ = 0;
}

void ResultSet::DisableControls() {
  ++controlsDisabled_;
}

void ResultSet::EnableControls() {
  if (controlsDisabled_ == 0 || --controlsDisabled_ > 0) return;
  if (!observer_) return;
  if (missedReset_) {
    observer_->Reset();
  } else {
    for (const int row : missedChanges_)
      observer_->RowChanged(row);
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
