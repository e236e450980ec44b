#pragma once

#include <string>
#include <string_view>

#include "store/GridRows.h"
#include "store/PackedRow.h"
#include "store/RowLayout.h"

namespace tessel {

// Rows a grid shows that are held packed in the fields of a layout: a row's values and texts are
// read from the packed row its owner finds, and a row it cannot find now reads as empty. A walk
// may instead hold the row it visits unpacked (Visiting).
class PackedGridRows : public GridRows {
 public:
  int FieldIndex(std::string_view field) const override { return RowsLayout().FieldIndex(field); }
  int CheckedIndex(std::string_view field) const override {
    return RowsLayout().CheckedIndex(field);
  }
  FieldValue Value(int row, int field) const override;
  std::string DisplayText(int row, int field) const override;
  void DisplayTexts(int row, const std::vector<int>& fields,
                    std::vector<std::string>& texts) const override;

 protected:
  virtual const RowLayout& RowsLayout() const = 0;
  // The row, or null when there is none or it cannot be read now; never throws.
  virtual const PackedRow* Row(int row) const = 0;

  // The row a walk visits, read into values (stored, then calculated): while it is visited, its
  // values and texts are read from them. row -1: none.
  struct Visiting {
    int row = -1;
    std::vector<FieldValue> values;
  };
  // Held for the duration of a walk; the walk's own, so no row stays visited after it.
  class VisitGuard {
   public:
    explicit VisitGuard(Visiting& visiting) : visiting_(visiting) {}
    ~VisitGuard() { visiting_.row = -1; }
    VisitGuard(const VisitGuard&) = delete;
    VisitGuard& operator=(const VisitGuard&) = delete;

   private:
    Visiting& visiting_;
  };
  mutable Visiting visiting_;
};

}  // namespace tessel
