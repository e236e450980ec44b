#pragma once

#include <string>
#include <vector>

namespace tessel {

// A device of the tty subsystem as udev lists it.
struct TtyDevice {
  std::string sysPath;  // its folder in sysfs
  std::string devNode;  // its device file
  std::string model;    // udev's ID_MODEL property; empty without udev's database
};

// The display name of every serial port among devices that has hardware behind it, in the given
// order: "<model> (COM<n>)", the model being udev's ID_MODEL with "_" as blanks, else the USB
// device's product string from sysfs, else the device's name; the number is the one the port
// mapping under dataRoot reaches it by. A port no number reaches is named "<model> (<device>)".
// Virtual terminals and 8250 UART slots with no UART behind them are left out. Reads sysfs only;
// any thread; a device it cannot read is named by its device file, and nothing throws.
std::vector<std::string> SerialPortNames(const std::vector<TtyDevice>& devices,
                                         const std::string& dataRoot);

}  // namespace tessel
