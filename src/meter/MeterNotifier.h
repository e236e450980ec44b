#pragma once

#include <cstdint>

namespace tessel {

inline constexpr unsigned kWmApp = 0x8000;
inline constexpr unsigned WM_METER_COUNTS = kWmApp + 100;
inline constexpr unsigned WM_METER_RECORDS = kWmApp + 102;
inline constexpr unsigned WM_METER_TRANSFER = kWmApp + 104;
// The port stopped delivering (the device is gone or the line hung up); posted after the notices
// of every record received before. CHBMeter::TakeLostReason says why.
inline constexpr unsigned WM_METER_LOST = kWmApp + 106;

// Receives the meter's messages. Posting never waits for the receiver, and the receiver handles
// them on its own thread in the order in which they were posted.
class MeterNotifier {
 public:
  virtual ~MeterNotifier() = default;
  virtual void PostMeterMessage(unsigned message, std::int64_t wParam, std::int64_t lParam) = 0;
};

}  // namespace tessel
