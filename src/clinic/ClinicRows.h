#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clinic/PgTransaction.h"
#include "store/DisplayTexts.h"
#include "store/PackedGridRows.h"
#include "store/PackedRow.h"
#include "store/PageCache.h"
#include "store/RowLayout.h"

namespace tessel {

class PgConnection;
class PgResult;

// A value of the clinic store, where every value is text, as the local file reads it: a number
// column reads the number the text begins with (0 for "NA"), as the local engine does, and a date
// its database text.
FieldValue LocalValueOf(std::string_view text, FieldType type);

// The clinic's history: every workstation's rows in the clinic store, newest measured first, each
// with the fields of the local history, the display texts the result grid shows, the field
// Workstation, the role that sent it, and the patient fields (PatientFields) of its clinic
// patient. Rows are counted at opening and read a page at a time where
// they are looked at, from one snapshot of the store, so that rows arriving meanwhile neither
// shift nor repeat what is read; a page that follows one already read is one seek away.
//
// One thread, the connection's owner. Open and EnsureRead throw ClinicError; in a grid, a page
// that cannot be read shows as empty rows.
class ClinicRows : public PackedGridRows {
 public:
  static constexpr int kPageRows = 256;

  ClinicRows();

  // From the next Open on, only the rows of the clinic patient with the identifier, or, with
  // nullopt, every row.
  void SetPatient(std::optional<std::string> identifier) { patient_ = std::move(identifier); }
  // Opens a read-only snapshot on the connection, which stays the rows' until Close, and counts
  // the rows in it. Throws ClinicError, Refused for a store at another schema version.
  void Open(PgConnection& connection);
  // The identifiers of the clinic patients that rows have, in the snapshot, sorted. Throws
  // ClinicError.
  std::vector<std::string> Patients() const;
  // Ends the snapshot when the connection still answers.
  void Close();
  // Forgets the rows of a connection that was lost, without a word to it.
  void Drop();
  bool Active() const { return connection_ != nullptr; }
  // How the rows' fields are read and shown; const use is thread-safe.
  const RowLayout& Layout() const { return layout_; }
  // A page's rows, read when not held. Throws ClinicError.
  std::vector<PackedRow> ReadPage(int page) const;

  int ShownCount() const override { return rows_; }
  void EnsureRead(int row) const override;
  void SetObserver(ResultSetObserver* observer) override { observer_ = observer; }

 private:
  // Where a row stands in the order.
  struct Key {
    std::optional<std::string> date;
    std::string workstation, file, id;
  };

  using Parameters = std::vector<std::optional<std::string>>;

  // Appends up to limit rows meeting condition in order; returns how many.
  int ReadWhere(const std::string& condition, const Parameters& parameters,
                const std::string& order, int limit, std::vector<PackedRow>& rows) const;
  // The page whose first row is at from.
  void ReadFrom(const Key& from, std::vector<PackedRow>& rows) const;
  const std::vector<PackedRow>* Page(int row) const;
  const RowLayout& RowsLayout() const override { return layout_; }
  const PackedRow* Row(int row) const override;

  RowLayout layout_;
  ResultDisplay display_;
  PgConnection* connection_ = nullptr;
  std::optional<PgTransaction> snapshot_;  // on connection_, while the rows are open
  std::optional<std::string> patient_;
  ResultSetObserver* observer_ = nullptr;
  int rows_ = 0;
  std::vector<Key> pageStarts_;  // the first row of each page, from Open
  mutable PageCache cache_{8};
};

}  // namespace tessel
