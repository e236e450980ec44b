#pragma once

#include <cstdint>
#include <string>

namespace tessel {

// What the processing thread tells the meter's owner.
struct MeterEvent {
  enum class Kind {
    TransferStarted,  // the first raw record of a transfer was taken, before it is parsed
    RecordsReady,     // a raw record was parsed; what it gave waits in the record queue
    TransferDone,     // nothing came for the quiet period
    PortLost,         // the port stopped delivering; after the events of every record before
  };

  Kind kind;
  std::int32_t queued = 0;       // RecordsReady: parsed records in the record queue
  std::int32_t recordCount = 0;  // RecordsReady: CHBMeter::RecordCount after the parse
  std::uint32_t durationMs = 0;  // TransferDone: since the transfer began, the quiet period in it
  std::string lostReason{};      // PortLost: the device and the system's words

  bool operator==(const MeterEvent&) const = default;
};

// Receives the meter's events. Posting never waits for the receiver, and the receiver handles
// them on its own thread in the order in which they were posted.
class MeterNotifier {
 public:
  virtual ~MeterNotifier() = default;
  virtual void PostMeterEvent(MeterEvent event) = 0;
};

}  // namespace tessel
