#include "store/PackedGridRows.h"

#include <algorithm>

namespace tessel {

FieldValue PackedGridRows::Value(int row, int field) const {
  const PackedRow* values = Row(row);
  return values ? values->Get(static_cast<std::size_t>(field)) : FieldValue();
}

std::string PackedGridRows::DisplayText(int row, int field) const {
  const PackedRow* values = Row(row);
  return values ? RowsLayout().DisplayText(*values, field) : std::string();
}

void PackedGridRows::DisplayTexts(int row, const std::vector<int>& fields,
                                  std::vector<std::string>& texts) const {
  if (const PackedRow* values = Row(row)) {
    RowsLayout().DisplayTexts(*values, fields, texts);
  } else {
    std::fill(texts.begin(), texts.end(), std::string());
  }
}

}  // namespace tessel
