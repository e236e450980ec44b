/*
 * Answers for a grid row from the unpacked values a walk holds while it visits that row, and
 * otherwise from the packed row that Row finds, with empty answers when it finds none.
 */
#include "store/PackedGridRows.h"

#include <algorithm>

namespace tessel {

FieldValue PackedGridRows::Value(int row, int field) const {
  if (row == visiting_.row) {
    // A negative field turns into a huge index here and so reads as null.
    const auto index = static_cast<std::size_t>(field);
    return index < visiting_.values.size() ? visiting_.values[index] : FieldValue();
  }
  const PackedRow* values = Row(row);
  return values ? values->Get(static_cast<std::size_t>(field)) : FieldValue();
}

std::string PackedGridRows::DisplayText(int row, int field) const {
  if (row == visiting_.row) {
    std::vector<std::string> text(1);
    RowsLayout().DisplayTexts(visiting_.values, {field}, text);
    return std::move(text.front());
  }
  // A grid's cell: one field of the packed row, not all of them.
  const PackedRow* values = Row(row);
  return values ? RowsLayout().DisplayText(*values, field) : std::string();
}

void PackedGridRows::DisplayTexts(int row, const std::vector<int>& fields,
                                  std::vector<std::string>& texts) const {
  if (row == visiting_.row) {
    RowsLayout().DisplayTexts(visiting_.values, fields, texts);
  } else if (const PackedRow* values = Row(row)) {
    // Unpacked once for all the fields, as each Get would walk the row from its start again.
    RowsLayout().DisplayTexts(values->Unpack(), fields, texts);
  } else {
    std::fill(texts.begin(), texts.end(), std::string());
  }
}

}  // namespace tessel
