/*
 * Encodes a row's values one after another into a single string and decodes them again, one field,
 * all fields or a cursor step at a time. No table of offsets is kept, so a field is found by
 * stepping over those before it. Read, Skip and Cursor::Next each know the size of every payload,
 * and a change to the format has to reach all three as well as the constructor.
 */
#include "store/PackedRow.h"

#include <cstring>
#include <stdexcept>

namespace tessel {

namespace {

enum Tag : char { kNull, kInteger, kFloat, kText };

// A length of 300 becomes the bytes 0xAC 0x02: the low seven bits, 0x2C, with the high bit set,
// then 300 >> 7 = 2. ReadLength adds them up again as 44 + (2 << 7).
void AppendLength(std::string& bytes, std::size_t length) {
  // Seven bits a byte, the high bit saying that more follow: texts of a row are mostly short.
  while (length >= 0x80) {
    bytes += static_cast<char>(0x80 | (length & 0x7F));
    length >>= 7;
  }
  bytes += static_cast<char>(length);
}

std::size_t ReadLength(const std::string& bytes, std::size_t& at) {
  std::size_t length = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(bytes[at++]);
    length |= static_cast<std::size_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) return length;
  }
}

template <typename T>
void AppendRaw(std::string& bytes, T value) {
  char raw[sizeof value];
  std::memcpy(raw, &value, sizeof value);
  bytes.append(raw, sizeof value);
}

template <typename T>
T ReadRaw(const std::string& bytes, std::size_t at) {
  T value;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

// Reads the value at `at` and moves past it.
FieldValue Read(const std::string& bytes, std::size_t& at) {
  switch (bytes[at++]) {
    case kInteger:
      at += 8;
      return ReadRaw<std::int64_t>(bytes, at - 8);
    case kFloat:
      at += 8;
      return ReadRaw<double>(bytes, at - 8);
    case kText: {
      const std::size_t length = ReadLength(bytes, at);
      at += length;
      return bytes.substr(at - length, length);
    }
    default:
      return {};
  }
}

void Skip(const std::string& bytes, std::size_t& at) {
  switch (bytes[at++]) {
    case kInteger:
    case kFloat:
      at += 8;
      break;
    case kText:
      // The right side is evaluated first, so at already stands behind the length bytes when the
      // text's size is added.
      at += ReadLength(bytes, at);
      break;
    default:
      break;
  }
}

}  // namespace

PackedRow::PackedRow(const std::vector<FieldValue>& values) {
  for (const FieldValue& value : values) {
    if (const auto* number = std::get_if<std::int64_t>(&value)) {
      bytes_ += kInteger;
      AppendRaw(bytes_, *number);
    } else if (const auto* real = std::get_if<double>(&value)) {
      bytes_ += kFloat;
      AppendRaw(bytes_, *real);
    } else if (const auto* text = std::get_if<std::string>(&value)) {
      bytes_ += kText;
      AppendLength(bytes_, text->size());
      bytes_ += *text;
    } else {
      bytes_ += kNull;
    }
  }
  bytes_.shrink_to_fit();
}

FieldValue PackedRow::Get(std::size_t field) const {
  std::size_t at = 0;
  // For the values null, 5 and "ab", field 2 is reached by skipping 1 byte and then 9, so its tag
  // is at byte 10.
  for (std::size_t f = 0; f < field && at < bytes_.size(); ++f)
    Skip(bytes_, at);
  return at < bytes_.size() ? Read(bytes_, at) : FieldValue();
}

void PackedRow::SetInteger(std::size_t field, std::int64_t value) {
  std::size_t at = 0;
  for (std::size_t f = 0; f < field && at < bytes_.size(); ++f)
    Skip(bytes_, at);
  if (at >= bytes_.size()) throw std::out_of_range("PackedRow: no such field");
  // The old field spans from at to end. Its size may change, as when a null of 1 byte becomes a
  // number of 9, so the bytes behind it move.
  std::size_t end = at;
  Skip(bytes_, end);
  std::string number(1, kInteger);
  AppendRaw(number, value);
  bytes_.replace(at, end - at, number);
}

bool PackedRow::Cursor::Next() {
  if (next_ >= bytes_.size()) return false;
  const char tag = bytes_[next_++];
  payload_ = next_;
  switch (tag) {
    case kInteger:
      kind_ = Kind::Integer;
      next_ += 8;
      break;
    case kFloat:
      kind_ = Kind::Float;
      next_ += 8;
      break;
    case kText:
      kind_ = Kind::Text;
      // ReadLength moves payload_ past the length bytes, so that Text() starts at the first
      // character.
      length_ = ReadLength(bytes_, payload_);
      next_ = payload_ + length_;
      break;
    default:
      kind_ = Kind::Null;
      break;
  }
  return true;
}

// Looks at no tag: call it only after Next() returned true and What() gave Integer. Float() and
// Text() likewise need their own kind.
std::int64_t PackedRow::Cursor::Integer() const {
  return ReadRaw<std::int64_t>(bytes_, payload_);
}

double PackedRow::Cursor::Float() const {
  return ReadRaw<double>(bytes_, payload_);
}

std::string_view PackedRow::Cursor::Text() const {
  return std::string_view(bytes_).substr(payload_, length_);
}

std::vector<FieldValue> PackedRow::Unpack() const {
  std::vector<FieldValue> values;
  for (std::size_t at = 0; at < bytes_.size();)
    values.push_back(Read(bytes_, at));
  return values;
}

}  // namespace tessel
