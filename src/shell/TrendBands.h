#pragma once

#include <array>
#include <vector>

#include "shell/Analytes.h"

namespace tessel {

class IniFile;

// The guideline bands drawn behind the trends, for orientation, as the limits between them in
// mg/dL, ascending, in the order of TrendAnalytes(). The defaults are the analytes' own: NCEP
// ATP III's (2001) classifications for adults:
//   CHOL  desirable < 200 ≤ borderline high < 240 ≤ high
//   HDL   low < 40
//   TRIG  normal < 150 ≤ borderline high < 200 ≤ high < 500 ≤ very high
//   LDL   optimal < 100 ≤ near optimal < 130 ≤ borderline high < 160 ≤ high < 190 ≤ very high
struct TrendBands {
  TrendBands();

  std::array<std::vector<double>, kTrendAnalytes> limits;
};

// Reads [BANDS] of the settings file, a key per analyte's name (CHOL=, HDL=, TRIG=, LDL=): the
// limits as numbers separated by commas, as many as the default has, each above the one before and
// none above 10,000. A value that is not so keeps the default, so the bands' names always fit them.
TrendBands ReadTrendBands(const IniFile& ini);

}  // namespace tessel
