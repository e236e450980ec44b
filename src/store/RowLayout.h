#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "store/FieldValue.h"
#include "store/PackedRow.h"
#include "store/Schema.h"
#include "store/Sqlite.h"

namespace tessel {

class Statement;

// The fields of a query's rows: a table's stored fields, then calculated ones computed from them,
// and how each is read from a statement, bound to one and shown. Not thread-safe; const use is.
class RowLayout {
 public:
  // Computes a row's calculated fields from its stored ones.
  using Calculator = std::function<void(const std::vector<FieldValue>& stored,
                                        std::vector<FieldValue>& calculated)>;

  RowLayout(std::string queryName, TableDef table);

  const std::string& QueryName() const { return queryName_; }
  const TableDef& Table() const { return table_; }
  const std::vector<FieldDef>& Fields() const { return table_.fields; }
  // The index of a field, matched without regard to case; -1 when there is none. Calculated
  // fields come after the stored ones.
  int FieldIndex(std::string_view name) const;
  // As FieldIndex, but throws std::logic_error naming the query when there is no such field.
  int CheckedIndex(std::string_view name) const;
  std::string FieldName(int field) const;

  void SetCalculatedFields(std::vector<FieldDef> fields, Calculator calculator);
  // Fields whose display text is always empty; their values read as usual.
  void SetBlankDisplayFields(const std::set<std::string>& names);
  // The text a control bound to the field shows.
  std::string DisplayText(const PackedRow& row, int field) const;
  // texts[i] = the display text of fields[i] in a row's values (stored, then calculated).
  void DisplayTexts(const std::vector<FieldValue>& values, const std::vector<int>& fields,
                    std::vector<std::string>& texts) const;

  // The statement's column of each stored field, -1 for a field it does not select.
  std::vector<int> StatementColumns(const Statement& statement) const;
  // The stored fields of the statement's current row.
  void ReadStored(const Statement& statement, const std::vector<int>& columns,
                  std::vector<FieldValue>& stored) const;
  // The calculated fields of a row's stored ones.
  void Calculate(const std::vector<FieldValue>& stored, std::vector<FieldValue>& calculated) const;
  PackedRow Pack(const std::vector<FieldValue>& stored) const;

 private:
  bool BlankDisplay(int field) const;

  std::string queryName_;
  TableDef table_;
  std::vector<FieldDef> calculatedFields_;
  Calculator calculator_;
  std::vector<bool> blankDisplay_;  // by field index
};

// The error with the query's name in front (once), so that the user learns which query failed.
DatabaseError WithQueryName(const std::string& queryName, const DatabaseError& error);

// Binds a value as the field type stores it: a date-time as its database text.
void BindField(Statement& statement, int index, const FieldValue& value, FieldType type);

// Named parameters of a statement, bound by name where the statement has them.
class QueryParameters {
 public:
  void Set(const std::string& name, FieldType type, FieldValue value);
  void BindTo(Statement& statement) const;

 private:
  struct Parameter {
    std::string name;
    FieldType type;
    FieldValue value;
  };
  std::vector<Parameter> parameters_;
};

}  // namespace tessel
