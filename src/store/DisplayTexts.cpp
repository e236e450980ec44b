#include "store/DisplayTexts.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string_view>

#include "shell/Analytes.h"
#include "shell/AsciiText.h"
#include "shell/DateTimeText.h"
#include "store/RowLayout.h"

namespace tessel {

namespace {

std::size_t DisplayIndex(std::string_view name) {
  for (std::size_t i = 0; i < DisplayFields().size(); ++i) {
    if (DisplayFields()[i].name == name) return i;
  }
  return DisplayFields().size();
}

std::size_t ColumnIndex(const RowLayout& results, const std::string& name) {
  return static_cast<std::size_t>(results.CheckedIndex(name));
}

constexpr double kMaxFixed = 1e18;

// The shortest text that reads back as value, in scientific notation: "1e+22".
std::string ScientificText(double value, char decimalSeparator) {
  char buffer[64];
  const auto written =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string text(buffer, written.ptr);
  std::replace(text.begin(), text.end(), '.', decimalSeparator);
  return text;
}

}  // namespace

std::string_view UnitWord(std::string_view unit) {
  std::size_t end = 0;
  while (end < unit.size() && (std::isalpha(static_cast<unsigned char>(unit[end])) ||
                               unit[end] == '/' || unit[end] == '%'))
    ++end;
  return unit.substr(0, end);
}

std::string FixedText(double value, int decimals, char decimalSeparator) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  // 18 significant digits as a digit string and a decimal exponent, whatever the C locale says:
  // "d.ddddddddddddddddde-xx".
  constexpr int kDigits = 18;
  char scientific[64];
  const auto written = std::to_chars(scientific, scientific + sizeof scientific, std::fabs(value),
                                     std::chars_format::scientific, kDigits - 1);
  char digits[kDigits];
  digits[0] = scientific[0];
  std::copy(scientific + 2, scientific + 1 + kDigits, digits + 1);
  const char* exponentText = scientific + kDigits + 2;  // past the "e"
  if (*exponentText == '+') ++exponentText;
  int exponent = 0;
  std::from_chars(exponentText, written.ptr, exponent);
  // The digits kept: those down to the last shown decimal.
  const int kept = exponent + 1 + decimals;
  std::string whole;  // the kept digits as one integer
  if (kept >= 0) {
    whole.assign(digits, static_cast<std::size_t>(std::min(kept, kDigits)));
    if (kept > kDigits) whole.append(static_cast<std::size_t>(kept - kDigits), '0');
    const bool roundUp = kept < kDigits && digits[kept] >= '5';
    if (roundUp) {
      int i = static_cast<int>(whole.size()) - 1;
      for (; i >= 0 && whole[static_cast<std::size_t>(i)] == '9'; --i) {
        whole[static_cast<std::size_t>(i)] = '0';
      }
      if (i >= 0) {
        ++whole[static_cast<std::size_t>(i)];
      } else {
        whole.insert(whole.begin(), '1');
      }
    }
  }
  // Place the decimal separator, with zeros in front where the number is below 1.
  const auto shown = static_cast<std::size_t>(decimals);
  if (whole.size() < shown + 1) whole.insert(0, shown + 1 - whole.size(), '0');
  const bool zero = whole.find_first_not_of('0') == std::string::npos;
  std::string text;
  text.reserve(whole.size() + 2);
  if (value < 0 && !zero) text += '-';
  text.append(whole, 0, whole.size() - shown);
  if (shown > 0) {
    text += decimalSeparator;
    text.append(whole, whole.size() - shown);
  }
  return text;
}

std::string FormatResultValue(const std::string& unit, double value, char decimalSeparator) {
  return FixedText(value, UpperAscii(unit) == "MG/DL" ? 0 : 2, decimalSeparator);
}

const std::set<std::string>& BlankDisplayFields() {
  static const std::set<std::string> fields{"fHDL_v", "fTRIG_v", "fCHOL_HDL_v", "fLDL_v"};
  return fields;
}

const std::vector<FieldDef>& DisplayFields() {
  static const std::vector<FieldDef> fields = [] {
    // As the result query declares them: the ratios' before the values'.
    std::vector<FieldDef> declared;
    for (const AnalyteKind kind : {AnalyteKind::Ratio, AnalyteKind::Concentration}) {
      for (const Analyte& analyte : kAnalytes) {
        if (analyte.kind != kind) continue;
        declared.push_back({std::string(analyte.displayField), FieldType::Text,
                            static_cast<int>(analyte.displayLength)});
      }
    }
    declared.push_back({"fDate_cal", FieldType::Text, 30});
    return declared;
  }();
  return fields;
}

ResultDisplay::ResultDisplay(const RowLayout& results)
    : order_(ColumnIndex(results, "fDateTime_String")),
      date_(ColumnIndex(results, "fDate")),
      dateDisplay_(DisplayIndex("fDate_cal")) {
  for (const Analyte& analyte : kAnalytes) {
    if (!HasDisplay(analyte)) continue;
    analytes_.push_back({ColumnIndex(results, Column(analyte, "_Unit")),
                         ColumnIndex(results, Column(analyte, "_Flag")),
                         ColumnIndex(results, Column(analyte, "_v")),
                         DisplayIndex(analyte.displayField), analyte.displayLength,
                         analyte.kind == AnalyteKind::Ratio});
  }
}

void ResultDisplay::Compute(const std::vector<FieldValue>& stored, std::vector<FieldValue>& texts,
                            char decimalSeparator) const {
  for (const Columns& analyte : analytes_) {
    const std::string unit(TrimmedAscii(AsString(stored[analyte.unit])));
    const std::string flag(TrimmedAscii(AsString(stored[analyte.flag])));
    if (UpperAscii(flag) == "NA") {
      texts[analyte.display] = std::string("NA");
      continue;
    }
    std::string number;
    const double value = AsFloat(stored[analyte.value]);
    if (value > 0) {
      // The current rounding mode: half to even. A value too large to scale has no decimals to
      // round, and is shown as it is.
      const double scaled = value * 1000;
      const double x = std::isfinite(scaled) ? std::nearbyint(scaled) / 1000 : value;
      // Beyond 18 digits a double holds no more digits: such a value is written as it reads back.
      if (std::isfinite(x) && x >= kMaxFixed) {
        number = ScientificText(x, decimalSeparator);
      } else {
        number = analyte.ratio ? FixedText(x, 1, decimalSeparator)
                               : FormatResultValue(unit, x, decimalSeparator);
      }
    }
    // A line without a number ("CHOL: HI mg/dL") gives its flag and its unit the same words: they
    // are shown once.
    const std::string_view unitText = TrimmedAscii(unit);
    const bool unitInFlag =
        number.empty() && !unitText.empty() && flag.size() >= unitText.size() &&
        flag.compare(flag.size() - unitText.size(), unitText.size(), unitText) == 0;
    const std::string shownUnit = unitInFlag ? std::string() : unit;
    // The field's length cuts what a meter adds after the unit, never the value or the unit.
    const std::size_t kept = flag.size() + number.size() + UnitWord(shownUnit).size();
    texts[analyte.display] =
        (flag + number + shownUnit).substr(0, std::max(analyte.maxLength, kept));
  }

  const std::string order = UpperAscii(AsString(stored[order_]));
  const FieldValue& date = stored[date_];
  std::string text;
  if (!IsNull(date)) {
    const double day = AsFloat(date);
    if (order == "D-M-Y") {
      text = FormatDateTime("dd-mm-yy", day) + " (" + order + ")";
    } else if (order == "M-D-Y") {
      text = FormatDateTime("mm-dd-yy", day) + " (" + order + ")";
    } else {
      text = FormatDateTime("yy-mm-dd", day) + " (Y-M-D)";
    }
  }
  texts[dateDisplay_] = text.substr(0, 30);
}

}  // namespace tessel
