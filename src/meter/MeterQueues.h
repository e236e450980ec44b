#pragma once

#include <string>
#include <string_view>

#include "meter/LockedQueue.h"
#include "meter/MeterRecord.h"

namespace tessel {

// Raw records cut from the byte stream, waiting for the processing thread.
using TBufQuery = LockedQueue<std::string>;

// Queued behind the raw records when the port is lost. No record is empty: each ends in its mark.
inline constexpr std::string_view kPortLostMark{};

// Parsed records waiting to be imported.
using TMeterRecordQuery = LockedQueue<TMeterRecord>;

}  // namespace tessel
