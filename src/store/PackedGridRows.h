#pragma once

#include <string>
#include <string_view>

#include "store/GridRows.h"
#include "store/PackedRow.h"
#include "store/RowLayout.h"

namespace tessel {

// Rows a grid shows that are held packed in the fields of a layout: a row's values and texts are
// read from the packed row its owner finds, and a row it cannot find now reads as empty.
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
};

}  // namespace tessel
