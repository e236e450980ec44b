#pragma once

#include <string>
#include <variant>

#include "meter/LockedQueue.h"
#include "meter/MeterRecord.h"

namespace tessel {

// Queued behind the raw records when the port is lost, so that their events come first.
struct PortLoss {
  std::string reason;  // the device and the system's words
};

// Raw records cut from the byte stream, and a lost port, waiting for the processing thread.
using RawItem = std::variant<std::string, PortLoss>;
using TBufQuery = LockedQueue<RawItem>;

// Takes the next raw record of a queue that the framer alone fills; false when it is empty.
inline bool PopRawRecord(TBufQuery& queue, std::string& raw) {
  RawItem item;
  if (!queue.Pop(item)) return false;
  raw = std::get<std::string>(std::move(item));
  return true;
}

// Parsed records waiting to be imported.
using TMeterRecordQuery = LockedQueue<TMeterRecord>;

}  // namespace tessel
