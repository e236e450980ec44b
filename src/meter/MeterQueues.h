#pragma once

#include <string>

#include "meter/LockedQueue.h"
#include "meter/MeterRecord.h"

namespace tessel {

// Raw records cut from the byte stream, waiting for the processing thread.
using TBufQuery = LockedQueue<std::string>;

// Parsed records waiting to be imported.
using TMeterRecordQuery = LockedQueue<TMeterRecord>;

}  // namespace tessel
