/*
 * Knows the fields of a query's rows and turns database rows into packed ones. Field numbers run
 * through the table's fields first and the calculated ones after them, and name lookup, packing
 * and display all rely on that. For reading, StatementColumns matches columns to fields once per
 * statement, ReadStored then fills the stored values of each row, and Pack adds the calculated
 * ones. The functions at the end bind values and parameters to statements and put the query's name
 * into errors.
 */
#include "store/RowLayout.h"

#include <stdexcept>

#include "shell/AsciiText.h"
#include "store/Sqlite.h"

namespace tessel {

namespace {

// The field's declared type decides the kind of value, whatever the column holds; only a null
// stays null for each type.
FieldValue ReadColumn(const Statement& row, int column, FieldType type) {
  const ColumnType stored = row.Type(column);
  if (stored == ColumnType::Null) return {};
  switch (type) {
    case FieldType::AutoInc:
    case FieldType::Integer:
    case FieldType::SmallInt:
      return row.Integer(column);
    case FieldType::Float:
      return row.Float(column);
    case FieldType::DateTime: {
      TDateTime value = 0;
      // A date-time stored as text is parsed, and text that does not parse becomes null instead of
      // an error. A stored number is taken as the date-time value itself.
      if (stored == ColumnType::Text) {
        return DbTextToDateTime(row.TextView(column), value) ? FieldValue(value) : FieldValue();
      }
      return row.Float(column);
    }
    case FieldType::Text:
      return row.Text(column);
  }
  return {};
}

}  // namespace

RowLayout::RowLayout(std::string queryName, TableDef table)
    : queryName_(std::move(queryName)),
      table_(std::move(table)),
      blankDisplay_(table_.fields.size(), false) {}

// With 3 stored and 2 calculated fields, the second calculated one has number 4. Case does not
// matter, and a stored field hides a calculated one of the same name.
int RowLayout::FieldIndex(std::string_view name) const {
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

int RowLayout::CheckedIndex(std::string_view name) const {
  const int index = FieldIndex(name);
  if (index < 0) {
    throw std::logic_error(queryName_ + ": Field '" + std::string(name) + "' not found");
  }
  return index;
}

std::string RowLayout::FieldName(int field) const {
  const auto index = static_cast<std::size_t>(field);
  return index < table_.fields.size() ? table_.fields[index].name
                                      : calculatedFields_.at(index - table_.fields.size()).name;
}

void RowLayout::SetCalculatedFields(std::vector<FieldDef> fields, Calculator calculator) {
  calculatedFields_ = std::move(fields);
  calculator_ = std::move(calculator);
}

void RowLayout::SetBlankDisplayFields(const std::set<std::string>& names) {
  // Marks are only added, so a second call keeps those of the first. The list covers the stored
  // fields alone; the name of a calculated field throws out_of_range.
  for (const auto& name : names)
    blankDisplay_.at(static_cast<std::size_t>(CheckedIndex(name))) = true;
}

bool RowLayout::BlankDisplay(int field) const {
  const auto index = static_cast<std::size_t>(field);
  return index < blankDisplay_.size() && blankDisplay_[index];
}

std::string RowLayout::DisplayText(const PackedRow& row, int field) const {
  return BlankDisplay(field) ? std::string() : AsString(row.Get(static_cast<std::size_t>(field)));
}

// The caller provides texts with at least as many entries as fields. A field beyond the given
// values, such as a calculated one when only stored values are passed, gives an empty text.
void RowLayout::DisplayTexts(const std::vector<FieldValue>& values, const std::vector<int>& fields,
                             std::vector<std::string>& texts) const {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const auto index = static_cast<std::size_t>(fields[i]);
    if (BlankDisplay(fields[i]) || index >= values.size()) {
      texts[i].clear();
    } else if (const auto* text = std::get_if<std::string>(&values[index])) {
      texts[i].assign(*text);  // into the line's own buffer, no new one per row
    } else {
      texts[i] = AsString(values[index]);
    }
  }
}

std::vector<int> RowLayout::StatementColumns(const Statement& statement) const {
  std::vector<int> columns(table_.fields.size(), -1);
  for (int c = 0; c < statement.ColumnCount(); ++c) {
    const int field = FieldIndex(statement.ColumnName(c));
    // Columns that are no stored field are passed over, and of two columns with the same name the
    // first counts. A field the statement does not select keeps -1, which ReadStored turns into
    // null.
    if (field >= 0 && field < static_cast<int>(columns.size()) &&
        columns[static_cast<std::size_t>(field)] < 0) {
      columns[static_cast<std::size_t>(field)] = c;
    }
  }
  return columns;
}

// The columns must come from StatementColumns for the same statement. The vector is overwritten in
// full, so one can serve for all rows.
void RowLayout::ReadStored(const Statement& statement, const std::vector<int>& columns,
                           std::vector<FieldValue>& stored) const {
  stored.resize(table_.fields.size());
  for (std::size_t f = 0; f < table_.fields.size(); ++f) {
    stored[f] =
        columns[f] < 0 ? FieldValue() : ReadColumn(statement, columns[f], table_.fields[f].type);
  }
}

void RowLayout::Calculate(const std::vector<FieldValue>& stored,
                          std::vector<FieldValue>& calculated) const {
  // The calculator gets the list already sized and filled with nulls, so a field it does not set
  // stays null.
  calculated.assign(calculatedFields_.size(), FieldValue());
  if (calculator_) calculator_(stored, calculated);
}

// The values must be the stored fields and no more: calculated ones are put right behind them, and
// extra values would shift their numbers.
PackedRow RowLayout::Pack(const std::vector<FieldValue>& stored) const {
  if (calculatedFields_.empty()) return PackedRow(stored);
  std::vector<FieldValue> all(stored);
  std::vector<FieldValue> calculated;
  Calculate(stored, calculated);
  all.insert(all.end(), calculated.begin(), calculated.end());
  return PackedRow(all);
}

DatabaseError WithQueryName(const std::string& queryName, const DatabaseError& error) {
  const std::string text = error.what();
  // An error that passes through twice is not given the name twice, and its code is kept.
  return DatabaseError(text.starts_with(queryName + ": ") ? text : queryName + ": " + text,
                       error.Code());
}

// The kind of the value picks the binding. The declared type matters only for a double, which for
// a date-time field is bound as text in the database's format.
void BindField(Statement& statement, int index, const FieldValue& value, FieldType type) {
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

// Setting a name again replaces its value and type. Names are compared exactly and are given
// without the colon that BindTo puts in front.
void QueryParameters::Set(const std::string& name, FieldType type, FieldValue value) {
  for (auto& parameter : parameters_) {
    if (parameter.name == name) {
      parameter = {name, type, std::move(value)};
      return;
    }
  }
  parameters_.push_back({name, type, std::move(value)});
}

void QueryParameters::BindTo(Statement& statement) const {
  for (const auto& parameter : parameters_) {
    // A parameter the statement does not use is passed over, so values can be set that only some
    // statements need.
    if (const int index = statement.ParameterIndex(":" + parameter.name); index > 0)
      BindField(statement, index, parameter.value, parameter.type);
  }
}

}  // namespace tessel
