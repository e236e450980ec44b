#pragma once

#include <cstdint>
#include <string>
#include <string_view>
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
  // Puts a whole number in place of the field's value, the fields after it kept.
  void SetInteger(std::size_t field, std::int64_t value);

  // Walks the fields in order without copying them out.
  class Cursor {
   public:
    enum class Kind { Null, Integer, Float, Text };
    explicit Cursor(const PackedRow& row) : bytes_(row.bytes_) {}
    // Moves to the next field; false past the last.
    bool Next();
    Kind What() const { return kind_; }
    std::int64_t Integer() const;
    double Float() const;
    // Valid while the row lives unchanged.
    std::string_view Text() const;

   private:
    const std::string& bytes_;
    std::size_t next_ = 0;
    std::size_t payload_ = 0;
    std::size_t length_ = 0;
    Kind kind_ = Kind::Null;
  };

 private:
  std::string bytes_;
};

}  // namespace tessel
