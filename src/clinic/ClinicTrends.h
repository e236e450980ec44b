#pragma once

#include <optional>
#include <string>
#include <vector>

#include "store/MeterTrend.h"

namespace tessel {

class PgConnection;

// What trends are drawn from in the clinic store: every workstation's results, read as the local
// file's are (MeterTrends). Each call throws ClinicError.

// Every meter ID of the store, once each, in order; one step through its meter index per meter.
std::vector<std::string> ClinicMeters(PgConnection& clinic);
// The meter of the newest measured result.
std::optional<std::string> ClinicNewestMeter(PgConnection& clinic);
// The meter's results from every workstation in time order (equal times: as the clinic's history
// orders them, reversed). A result without a date, an analyte marked "NA" or without a value above
// 0 gives no point.
MeterTrend ReadClinicTrend(PgConnection& clinic, const std::string& meterId);

}  // namespace tessel
