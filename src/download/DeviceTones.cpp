/*
 * Announces a device's arrival with a rising pair of tones and its removal with a falling pair.
 */
#include "download/DeviceTones.h"

namespace tessel {

namespace {

constexpr std::uint16_t kLowTone = 500;
constexpr std::uint16_t kHighTone = 800;
constexpr std::int32_t kToneLength = 150;

}  // namespace

void PlayDeviceTone(TonePlayer& player, int kind) {
  if (kind != kDeviceArrivalTone && kind != kDeviceRemovalTone) return;
  const bool rising = kind == kDeviceArrivalTone;
  // Tones are queued, so the order of these calls is the order heard.
  player.PlayTone(rising ? kLowTone : kHighTone, kToneLength);
  player.PlayTone(rising ? kHighTone : kLowTone, kToneLength);
}

}  // namespace tessel
