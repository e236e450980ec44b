#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "store/FieldValue.h"

namespace tessel {

// What a control bound to rows hears of their changes. Rows are told of once posted: the row
// being appended is not part of what an observer has seen.
class ResultSetObserver {
 public:
  virtual ~ResultSetObserver() = default;
  // Rows first..first+count-1 were added at the end.
  virtual void RowsAppended(int first, int count) = 0;
  // A stored value of the row changed (the database numbered it when the batch was written).
  virtual void RowChanged(int row) = 0;
  // Everything may have changed: the rows were opened, re-queried, sorted or closed.
  virtual void Reset() = 0;
};

// The rows a grid shows, held in memory or read on demand. One thread: the GUI thread for the
// local file's rows; for the clinic store's (ClinicRows), the connection's owner, which hands
// the GUI thread what it read (ClinicHistory). Reading a row the observer was told of never
// throws: one that cannot be read again reads as empty.
class GridRows {
 public:
  virtual ~GridRows() = default;
  // The index of a field, -1 when there is none.
  virtual int FieldIndex(std::string_view field) const = 0;
  // The index of a field; throws std::logic_error naming the query when there is none.
  virtual int CheckedIndex(std::string_view field) const = 0;
  // The rows the observer has been told of.
  virtual int ShownCount() const = 0;
  virtual FieldValue Value(int row, int field) const = 0;
  virtual std::string DisplayText(int row, int field) const = 0;
  // texts[i] = DisplayText(row, fields[i]) for every i, the row read once where it is packed: an
  // export's line.
  virtual void DisplayTexts(int row, const std::vector<int>& fields,
                            std::vector<std::string>& texts) const {
    for (std::size_t i = 0; i < fields.size(); ++i)
      texts[i] = DisplayText(row, fields[i]);
  }
  // Reads a row now if it is read on demand, so that an export learns of a failure instead of
  // writing the row empty. Throws the reader's error: DatabaseError naming the query for the
  // local file, ClinicError for the clinic store.
  virtual void EnsureRead(int /*row*/) const {}
  // Calls visit with every row the observer was told of, first to last, each read (as EnsureRead
  // reads it) before it is visited: an export's walk. Rows read on demand may be read for the
  // walk alone, in order and not kept. Throws what reading or visit throws.
  virtual void Walk(const std::function<void(int row)>& visit) const {
    for (int row = 0; row < ShownCount(); ++row) {
      EnsureRead(row);
      visit(row);
    }
  }
  virtual void SetObserver(ResultSetObserver* observer) = 0;
};

}  // namespace tessel
