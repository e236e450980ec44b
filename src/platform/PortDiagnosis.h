#pragma once

#include <string>

#include "meter/SerialPort.h"

namespace tessel {

// Looks into the system for why device could not be opened with the given cause: the device's
// group the user lacks, or its owner when no group may read it (PermissionDenied), the program
// holding it (Busy; programs of other users are visible to root only), and whether brltty is
// installed. Reads /proc and the user database; never throws.
PortFailureDetail DiagnosePortFailure(PortFailure cause, const std::string& device);

// The name of a process other than this one that has device open, empty when none is visible.
std::string ProcessHoldingDevice(const std::string& device);

// The group of device when the user running the program is not a member of it and the group may
// read the device, else empty.
std::string GroupNotJoined(const std::string& device);

}  // namespace tessel
