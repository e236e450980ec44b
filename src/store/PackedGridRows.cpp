#include "store/PackedGridRows.h"

namespace tessel {

FieldValue PackedGridRows::Value(int row, int field) const {
  const PackedRow* values = Row(row);
  return values ? values->Get(static_cast<std::size_t>(field)) : FieldValue();
}

std::string PackedGridRows::DisplayText(int row, int field) const {
  const PackedRow* values = Row(row);
  return values ? RowsLayout().DisplayText(*values, field) : std::string();
}

}  // namespace tessel
