#pragma once

#include <string>

namespace tessel {

// One parsed meter record: the meter's own texts, not yet converted.
struct TMeterRecord {
  std::string DateOrder;
  std::string DateText;
  std::string TimeText;
  std::string IdLine;
  std::string CholLine;
  std::string HdlLine;
  std::string TrigLine;
  std::string CholHdlLine;
  std::string LdlLine;
  std::string ChdLine;
  bool Logged = true;  // whether the raw log holds the record's bytes

  bool operator==(const TMeterRecord&) const = default;
};

}  // namespace tessel
