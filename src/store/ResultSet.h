#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/FieldValue.h"
#include "store/Schema.h"

namespace tessel {

class Database;

// A static, client-side result set over one table. Opening or re-querying reads a snapshot of the
// rows the statement selects; later changes by others are not seen until the next re-query. Rows
// appended and posted stay in the snapshot (shown, counted, exported) until the next re-query,
// whether or not they match the statement, and reach the database together, in one transaction,
// when the batch is written; the database numbers the auto-increment field then.
class ResultSet {
 public:
  // Computes a row's calculated fields from its stored ones.
  using Calculator =
      std::function<void(const ResultSet& set, int row, std::vector<FieldValue>& calculated)>;

  ResultSet(std::string name, TableDef table, std::string sql);

  const std::string& Name() const { return name_; }
  const std::vector<FieldDef>& Fields() const { return table_.fields; }
  // The index of a field, matched without regard to case; -1 when there is none. Calculated
  // fields come after the stored ones.
  int FieldIndex(std::string_view name) const;
  std::string FieldName(int field) const;

  // Calculated fields are computed for each row when it is read and, while a row is appended,
  // after each change of a stored field; they are never written to the database.
  void SetCalculatedFields(std::vector<FieldDef> fields, Calculator calculator);
  // Fields whose display text is always empty; their values read as usual.
  void SetBlankDisplayFields(std::set<std::string> names);
  // The text a control bound to the field shows.
  std::string DisplayText(int row, std::string_view field) const;

  void SetParameter(const std::string& name, FieldValue value);

  // Checks that the table has every field, then reads the snapshot. Throws DatabaseError.
  void Open(Database& db);
  void Requery();
  void Close();
  bool Active() const { return db_ != nullptr; }

  // Rows in the snapshot, the one being appended included.
  int RecordCount() const { return static_cast<int>(rows_.size()); }
  const FieldValue& Value(int row, int field) const;
  const FieldValue& Value(int row, std::string_view field) const;

  // Starts a new row at the end; its fields are set with SetValue until Post or Cancel.
  void Append();
  void SetValue(int field, FieldValue value);
  void SetValue(std::string_view field, FieldValue value);
  void Post();
  void Cancel();

  // Posted rows not yet written.
  int PendingCount() const;
  // Writes every posted row in one transaction; on failure nothing is written and the rows stay
  // pending. Throws DatabaseError.
  void UpdateBatch();

 private:
  struct Row {
    std::vector<FieldValue> values;      // stored fields
    std::vector<FieldValue> calculated;  // calculated fields
    bool pending = false;
  };

  int CheckedIndex(std::string_view field) const;
  void Calculate(int row);

  std::string name_;
  TableDef table_;
  std::string sql_;
  std::vector<std::pair<std::string, FieldValue>> parameters_;
  Database* db_ = nullptr;
  std::vector<Row> rows_;
  bool appending_ = false;
  std::vector<FieldDef> calculatedFields_;
  Calculator calculator_;
  std::set<std::string> blankDisplay_;
};

}  // namespace tessel
