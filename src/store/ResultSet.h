#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "store/FieldValue.h"
#include "store/GridRows.h"
#include "store/PackedRow.h"
#include "store/RowLayout.h"
#include "store/Schema.h"

namespace tessel {

class Database;
class DatabaseError;

// A static, client-side result set over one table. Opening or re-querying reads a snapshot of the
// rows the statement selects; later changes by others are not seen until the next re-query. Rows
// appended and posted stay in the snapshot (shown, counted, exported) until the next re-query,
// whether or not they match the statement, and reach the database together, in one transaction,
// when the batch is written; the database numbers the auto-increment field then.
//
// One thread only (the GUI thread). Errors of the database are thrown as DatabaseError naming the
// query; misuse (a closed set, no row being appended) as std::logic_error.
class ResultSet : public GridRows {
 public:
  using Calculator = RowLayout::Calculator;

  ResultSet(std::string name, TableDef table, std::string sql);

  const std::string& Name() const { return layout_.QueryName(); }
  const RowLayout& Layout() const { return layout_; }
  const std::vector<FieldDef>& Fields() const { return layout_.Fields(); }
  int FieldIndex(std::string_view name) const override { return layout_.FieldIndex(name); }
  int CheckedIndex(std::string_view name) const override { return layout_.CheckedIndex(name); }
  std::string FieldName(int field) const { return layout_.FieldName(field); }

  // Calculated fields are computed once for each row, when it is read or posted; they are never
  // written to the database.
  void SetCalculatedFields(std::vector<FieldDef> fields, Calculator calculator);
  void SetBlankDisplayFields(const std::set<std::string>& names);
  // Computes every row's calculated fields again, as what they are made of changed; each row is
  // told of as changed.
  void Recalculate();
  // The text a control bound to the field shows.
  std::string DisplayText(int row, int field) const override;

  // A parameter of the statement, bound as a value of the given type (a date-time in the stored
  // date format).
  void SetParameter(const std::string& name, FieldType type, FieldValue value);

  // Checks that the table has every field, then reads the snapshot; remembers the database.
  void Open(Database& db);
  // Opens again on the database of the last Open.
  void Open();
  void Requery();
  // Drops the snapshot, unwritten rows included.
  void Close();
  bool Active() const { return active_; }

  // Orders the snapshot by the field, ascending, now and at every later opening; rows appended
  // afterwards stay at the end.
  void Sort(std::string_view field);

  // Rows in the snapshot, the one being appended included.
  int RecordCount() const;
  int ShownCount() const override { return static_cast<int>(rows_.size()); }
  FieldValue Value(int row, int field) const override;
  FieldValue Value(int row, std::string_view field) const;

  // Starts a new row at the end; its fields are set with SetValue until Post or Cancel.
  void Append();
  bool Appending() const { return appending_; }
  void SetValue(int field, FieldValue value);
  void SetValue(std::string_view field, FieldValue value);
  void Post();
  void Cancel();

  // Posted rows not yet written.
  int PendingCount() const { return pending_; }
  // Whether a row of the snapshot is one of them.
  bool Pending(int row) const;
  // Writes every posted row in one transaction; on failure nothing is written and the rows stay
  // pending. Reads only the rows posted since the last write. Throws DatabaseError.
  void UpdateBatch();

  void SetObserver(ResultSetObserver* observer) override { observer_ = observer; }
  // While disabled (calls nest), the observer hears nothing; enabling tells it at once what it
  // missed.
  void DisableControls();
  void EnableControls();

 private:
  struct Row {
    PackedRow values;  // stored fields, then calculated ones
    bool pending = false;
  };

  void RequireActive() const;
  void ReadSnapshot(Database& db);
  void ApplySort();
  void NotifyAppended(int row);
  void NotifyChanged(int row);
  void NotifyReset();

  RowLayout layout_;
  std::string sql_;
  QueryParameters parameters_;
  Database* db_ = nullptr;
  bool active_ = false;
  std::vector<Row> rows_;
  int pending_ = 0;
  std::size_t firstPending_ = 0;  // no row before it is pending
  bool appending_ = false;
  std::vector<FieldValue> appended_;  // the row being appended
  int sortField_ = -1;

  ResultSetObserver* observer_ = nullptr;
  int controlsDisabled_ = 0;
  // What a disabled observer missed.
  bool missedReset_ = false;
  int missedAppendFrom_ = -1;
  std::set<int> missedChanges_;
};

}  // namespace tessel
