#pragma once

#include <optional>
#include <string>

namespace tessel {

// The device behind "COM<n>": the entry of that name (any letter case) in the folder "ports" under
// the data folder when there is one; otherwise COM1..16 are /dev/ttyUSB0..15, COM17..32 are
// /dev/ttyACM0..15 and COM33 and up are /dev/ttyS0 and up. Both read the folder only, never
// throw (an unreadable folder counts as none), and may be called from any thread.
std::string ComPortDevice(int port, const std::string& dataRoot);

// The reverse of ComPortDevice: the COM number under which a device is reached, its entry in
// "ports" first (when several name it, the lowest number), else the fixed ranges. Empty when no
// number from 1 to 255 reaches it.
std::optional<int> ComPortNumber(const std::string& device, const std::string& dataRoot);

}  // namespace tessel
