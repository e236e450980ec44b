/*
 * Derives the grid's order and the usable band limits from analyte rows.
 */
#include "shell/Analytes.h"

namespace tessel {

// The pointers refer to the caller's elements, which must outlive the result.
std::vector<const Analyte*> GridOrder(std::span<const Analyte> analytes) {
  std::vector<const Analyte*> ordered;
  for (const Analyte& analyte : analytes)
    ordered.push_back(&analyte);
  std::ranges::stable_sort(ordered, {}, [](const Analyte* a) { return a->grid.position; });
  return ordered;
}

// CHOL's {200, 240, 0, 0} gives {200, 240}.
std::vector<double> BandLimits(const Analyte& analyte) {
  std::vector<double> limits;
  for (const double limit : analyte.bandLimits) {
    if (limit > 0) limits.push_back(limit);
  }
  return limits;
}

}  // namespace tessel
