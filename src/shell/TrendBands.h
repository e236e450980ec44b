#pragma once

#include <array>
#include <string_view>
#include <vector>

namespace tessel {

class IniFile;

// The guideline bands drawn behind the trends, for orientation, as the limits between them in
// mg/dL, ascending. The defaults are NCEP ATP III's (2001) classifications for adults:
//   CHOL  desirable < 200 ≤ borderline high < 240 ≤ high
//   HDL   low < 40
//   TRIG  normal < 150 ≤ borderline high < 200 ≤ high < 500 ≤ very high
//   LDL   optimal < 100 ≤ near optimal < 130 ≤ borderline high < 160 ≤ high < 190 ≤ very high
// In the order of the trend's analytes: CHOL, HDL, TRIG, LDL.
struct TrendBands {
  std::array<std::vector<double>, 4> limits = {
      std::vector<double>{200, 240}, {40}, {150, 200, 500}, {100, 130, 160, 190}};
};

// Reads [BANDS] CHOL=, HDL=, TRIG= and LDL= of the settings file: the limits as numbers separated
// by commas, as many as the default has, each above the one before and none above 10,000. A value
// that is not so keeps the default, so the bands' names always fit them.
TrendBands ReadTrendBands(const IniFile& ini);

}  // namespace tessel
