#include "shell/TrendBands.h"

#include <charconv>
#include <optional>
#include <string>

#include "shell/AsciiText.h"
#include "shell/IniFile.h"

namespace tessel {

namespace {

// Far above any lipid a meter reads (mg/dL): a limit beyond it would squeeze the readings into a
// line at the chart's foot, and infinity would leave the chart without an axis.
constexpr double kHighestLimit = 10000;

// The limits of a value, or nothing when it is not count ascending numbers above 0 and up to
// kHighestLimit.
std::optional<std::vector<double>> Limits(std::string_view text, std::size_t count) {
  std::vector<double> limits;
  while (true) {
    const auto comma = text.find(',');
    const std::string_view item = TrimmedAscii(text.substr(0, comma));
    double limit = 0;
    const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), limit);
    if (item.empty() || error != std::errc() || end != item.data() + item.size() || !(limit > 0) ||
        !(limit <= kHighestLimit) || (!limits.empty() && !(limit > limits.back())))
      return std::nullopt;
    limits.push_back(limit);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  if (limits.size() != count) return std::nullopt;
  return limits;
}

}  // namespace

TrendBands::TrendBands() {
  const auto trended = TrendAnalytes();
  for (std::size_t a = 0; a < kTrendAnalytes; ++a)
    limits[a] = BandLimits(*trended[a]);
}

TrendBands ReadTrendBands(const IniFile& ini) {
  TrendBands bands;
  const auto trended = TrendAnalytes();
  for (std::size_t a = 0; a < kTrendAnalytes; ++a) {
    const std::string value = ini.ReadString("BANDS", std::string(trended[a]->name), "");
    if (const auto limits = Limits(value, bands.limits[a].size())) bands.limits[a] = *limits;
  }
  return bands;
}

}  // namespace tessel
