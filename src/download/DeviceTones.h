#pragma once

#include <cstdint>

namespace tessel {

// Plays tones. Implemented over the sound system by the platform layer. GUI thread only.
class TonePlayer {
 public:
  virtual ~TonePlayer() = default;
  // Queues a sine tone of frequency Hz for duration ms behind the tones before it, and returns at
  // once: nothing runs inside a tone. A tone that cannot sound (see IsAudibleTone) or a duration
  // of 0 or less is nothing; with no sound output a tone is a silence of its duration. Never
  // throws.
  virtual void PlayTone(std::uint16_t frequency, std::int32_t duration) = 0;
};

// 37 Hz to 32767 Hz: what the PC speaker could sound, kept for our tones.
constexpr bool IsAudibleTone(std::uint16_t frequency) {
  return frequency >= 37 && frequency <= 32767;
}

// The two kinds of device signal.
enum DeviceToneKind : int { kDeviceArrivalTone = 0, kDeviceRemovalTone = 1 };

// Arrival: 500 Hz then 800 Hz; removal: 800 Hz then 500 Hz; 150 ms each. Any other kind: nothing.
void PlayDeviceTone(TonePlayer& player, int kind);

}  // namespace tessel
