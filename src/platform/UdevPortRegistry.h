#pragma once

#include <string>
#include <vector>

#include "download/PortDiscovery.h"

namespace tessel {

// The serial ports of the tty subsystem as udev enumerates them, named by SerialPortNames. Works
// without a udev daemon (then without udev's model texts). GUI thread only.
class UdevPortRegistry : public ComPortRegistry {
 public:
  // dataRoot holds the "ports" folder of the port mapping.
  explicit UdevPortRegistry(std::string dataRoot);

  // Empty when udev cannot be reached.
  std::vector<std::string> ScanComPortNames() override;

 private:
  std::string dataRoot_;
};

}  // namespace tessel
