#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "store/FieldValue.h"

namespace tessel {

class RowLayout;

// The unit itself at the start of a trimmed unit text: "mmol/L" of "mmol/L!!".
std::string_view UnitWord(std::string_view unit);

// The number text of an analyte value: no decimals for mg/dL (any letter case), two otherwise.
std::string FormatResultValue(const std::string& unit, double value, char decimalSeparator);

// Fixed-point text of value: expanded to 18 significant digits, then rounded at the last shown
// decimal with a half going away from zero (4.25 gives 4.3 with one decimal).
std::string FixedText(double value, int decimals, char decimalSeparator);

// The display fields of a result row, in the order ResultDisplay fills them.
const std::vector<FieldDef>& DisplayFields();

// The stored values whose own text a grid never shows: their display fields stand for them.
const std::set<std::string>& BlankDisplayFields();

// Computes the display texts of a row: one per analyte with a display field (the values and the
// CHOL/HDL ratio) and the date in the meter's date order. Never stored.
class ResultDisplay {
 public:
  // Finds the stored columns the texts are made of.
  explicit ResultDisplay(const RowLayout& results);

  // stored: the row's stored fields, in the result set's order.
  void Compute(const std::vector<FieldValue>& stored, std::vector<FieldValue>& texts,
               char decimalSeparator) const;

 private:
  struct Columns {
    std::size_t unit, flag, value;
    std::size_t display, maxLength;
    bool ratio;
  };
  std::vector<Columns> analytes_;
  std::size_t order_;
  std::size_t date_;
  std::size_t dateDisplay_;
};

}  // namespace tessel
