#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "shell/DateTime.h"

namespace tessel {

enum class FieldType { Integer, AutoInc, SmallInt, Float, DateTime, Text };

struct FieldDef {
  std::string name;
  FieldType type;
  int size = 0;  // characters, for text
};

// A stored value: null, a whole number, a floating-point number (also a TDateTime) or a text.
using FieldValue = std::variant<std::monostate, std::int64_t, double, std::string>;

inline bool IsNull(const FieldValue& value) {
  return std::holds_alternative<std::monostate>(value);
}

// Reading a value as another type, as the settings rows are read: null is an empty text or 0;
// numbers become their shortest text; texts must convert completely or the read fails with
// std::runtime_error naming the text.
std::string AsString(const FieldValue& value);
std::int32_t AsInteger(const FieldValue& value);
double AsFloat(const FieldValue& value);

// Date-times are kept in the database as "YYYY-MM-DD hh:mm:ss.zzz", which sorts and compares as
// the dates do and is readable by other tools.
std::string DateTimeToDbText(TDateTime value);
bool DbTextToDateTime(std::string_view text, TDateTime& value);

}  // namespace tessel
