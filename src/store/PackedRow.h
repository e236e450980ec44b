#pragma once

#include <string>
#include <vector>

#include "store/FieldValue.h"

namespace tessel {

// A row's values packed into one byte string: for each field a tag byte and its payload (none for
// null, 8 bytes for a number, a length and the bytes for a text). A snapshot of 100,000 rows then
// takes a few hundred bytes per row instead of a variant per field.
class PackedRow {
 public:
  PackedRow() = default;
  explicit PackedRow(const std::vector<FieldValue>& values);

  // The value of field; null past the last packed field. Walks the fields before it.
  FieldValue Get(std::size_t field) const;
  std::vector<FieldValue> Unpack() const;
  std::size_t ByteSize() const { return bytes_.size(); }

 private:
  std::string bytes_;
};

}  // namespace tessel
