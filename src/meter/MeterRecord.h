#pragma once

#include <array>
#include <string>

#include "shell/Analytes.h"

namespace tessel {

// One parsed meter record: the meter's own texts, not yet converted.
struct TMeterRecord {
  std::string DateOrder;
  std::string DateText;
  std::string TimeText;
  std::string IdLine;
  // Per analyte of kAnalytes, the last line with its label, whole; "" when there is none.
  // Lines[0] to Lines[5] are the CHOL, HDL, TRIG, CHOL/HDL, LDL and CHD lines.
  std::array<std::string, kAnalyteCount> Lines;
  bool Logged = true;  // whether the raw log holds the record's bytes

  bool operator==(const TMeterRecord&) const = default;
};

}  // namespace tessel
