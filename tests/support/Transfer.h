#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "meter/MeterQueues.h"
#include "meter/RecordFramer.h"
#include "meter/RecordText.h"

namespace tessel::test {

// Cuts a transfer as the meter sent it into records and parses them, as the driver does, into
// the queue a download imports from.
inline void ParseTransfer(std::string_view transfer, TMeterRecordQuery& records) {
  RecordFramer framer;
  TBufQuery raws;
  framer.Receive(transfer, raws);
  for (std::string raw; PopRawRecord(raws, raw);) {
    if (auto record = ParseRecordText(raw)) records.Push(std::move(*record));
  }
}

}  // namespace tessel::test
