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

}  // namespace

ResultSet::ResultSet(std::string name, TableDef table, std::string sql)
    : name_(std::move(name)), table_(std::move(table)), sql_(std::move(sql)) {}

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

std::string ResultSet::FieldName(int field) const {
  const auto index = static_cast<std::size_t>(field);
  return index < table_.fields.size() ? table_.fields[index].name
                                      : calculatedFields_.at(index - table_.fields.size()).name;
}

void ResultSet::SetCalculatedFields(std::vector<FieldDef> fields, Calculator calculator) {
  calculatedFields_ = std::move(fields);
  calculator_ = std::move(calculator);
}

void ResultSet::SetBlankDisplayFields(std::set<std::string> names) {
  blankDisplay_ = std::move(names);
}

std::string ResultSet::DisplayText(int row, std::string_view field) const {
  const int index = CheckedIndex(field);
  if (index < static_cast<int>(table_.fields.size()) &&
      blankDisplay_.contains(table_.fields[static_cast<std::size_t>(index)].name)) {
    return {};
  }
  return AsString(Value(row, index));
}

void ResultSet::Calculate(int row) {
  auto& calculated = rows_[static_cast<std::size_t>(row)].calculated;
  calculated.assign(calculatedFields_.size(), FieldValue());
  if (calculator_) calculator_(*this, row, calculated);
}

int ResultSet::CheckedIndex(std::string_view field) const {
  const int index = FieldIndex(field);
  if (index < 0) throw std::out_of_range(name_ + ": Field '" + std::string(field) + "' not found");
  return index;
}

void ResultSet::SetParameter(const std::string& name, FieldValue value) {
  for (auto& parameter : parameters_) {
    if (parameter.first == name) {
      parameter.second = std::move(value);
      return;
    }
  }
  parameters_.emplace_back(name, std::move(value));
}

void ResultSet::Open(Database& db) {
  Close();
  CheckTable(db, name_, table_);
  Statement select(db, sql_);
  for (const auto& [name, value] : parameters_) {
    if (const int index = select.ParameterIndex(":" + name); index > 0) {
      BindValue(select, index, value, FieldType::Integer);
    }
  }
  std::vector<int> columns(table_.fields.size(), -1);
  for (int c = 0; c < select.ColumnCount(); ++c) {
    const int field = FieldIndex(select.ColumnName(c));
    if (field >= 0 && columns[static_cast<std::size_t>(field)] < 0) {
      columns[static_cast<std::size_t>(field)] = c;
    }
  }
  while (select.Step()) {
    Row row;
    row.values.reserve(table_.fields.size());
    for (std::size_t f = 0; f < table_.fields.size(); ++f) {
      row.values.push_back(columns[f] < 0 ? FieldValue()
                                          : ReadColumn(select, columns[f], table_.fields[f].type));
    }
    rows_.push_back(std::move(row));
    Calculate(RecordCount() - 1);
  }
  db_ = &db;
}

void ResultSet::Requery() {
  if (!db_) throw std::logic_error(name_ + ": Cannot perform this operation on a closed dataset");
  Open(*db_);
}

void ResultSet::Close() {
  rows_.clear();
  appending_ = false;
  db_ = nullptr;
}

const FieldValue& ResultSet::Value(int row, int field) const {
  const Row& stored = rows_.at(static_cast<std::size_t>(row));
  const auto index = static_cast<std::size_t>(field);
  return index < stored.values.size() ? stored.values[index]
                                      : stored.calculated.at(index - stored.values.size());
}

const FieldValue& ResultSet::Value(int row, std::string_view field) const {
  return Value(row, CheckedIndex(field));
}

void ResultSet::Append() {
  if (!db_) throw std::logic_error(name_ + ": Cannot perform this operation on a closed dataset");
  if (appending_) Post();
  rows_.push_back(Row{std::vector<FieldValue>(table_.fields.size()), {}, false});
  appending_ = true;
  Calculate(RecordCount() - 1);
}

void ResultSet::SetValue(int field, FieldValue value) {
  if (!appending_) throw std::logic_error(name_ + ": Dataset not in edit or insert mode");
  const auto index = static_cast<std::size_t>(field);
  if (index >= table_.fields.size() || table_.fields[index].type == FieldType::AutoInc) {
    throw std::logic_error(name_ + ": Field '" + FieldName(field) + "' cannot be modified");
  }
  rows_.back().values[index] = std::move(value);
  Calculate(RecordCount() - 1);
}

void ResultSet::SetValue(std::string_view field, FieldValue value) {
  SetValue(CheckedIndex(field), std::move(value));
}

void ResultSet::Post() {
  if (!appending_) throw std::logic_error(name_ + ": Dataset not in edit or insert mode");
  rows_.back().pending = true;
  appending_ = false;
}

void ResultSet::Cancel() {
  if (!appending_) return;
  rows_.pop_back();
  appending_ = false;
}

int ResultSet::PendingCount() const {
  int count = 0;
  for (const auto& row : rows_)
    count += row.pending ? 1 : 0;
  return count;
}

void ResultSet::UpdateBatch() {
  if (!db_) throw std::logic_error(name_ + ": Cannot perform this operation on a closed dataset");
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

  std::vector<std::pair<Row*, std::int64_t>> numbered;
  Transaction transaction(*db_);
  Statement insert(*db_,
                   "INSERT INTO " + table_.name + " (" + columns + ") VALUES (" + values + ")");
  const std::size_t last = appending_ ? rows_.size() - 1 : rows_.size();
  for (std::size_t r = 0; r < last; ++r) {
    if (!rows_[r].pending) continue;
    insert.Reset();
    for (std::size_t i = 0; i < written.size(); ++i) {
      BindValue(insert, static_cast<int>(i + 1), rows_[r].values[written[i]],
                table_.fields[written[i]].type);
    }
    insert.Step();
    numbered.emplace_back(&rows_[r], db_->LastInsertRowId());
  }
  transaction.Commit();
  for (auto& [row, id] : numbered) {
    row->pending = false;
    if (idField != table_.fields.end()) {
      row->values[static_cast<std::size_t>(idField - table_.fields.begin())] = id;
    }
  }
}

}  // namespace tessel
