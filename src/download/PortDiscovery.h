#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessel {

class DownloadSession;
class DownloadView;
class TonePlayer;
struct TGlobalOption;

// The system's list of serial ports. Implemented over udev and sysfs by the platform layer.
class ComPortRegistry {
 public:
  virtual ~ComPortRegistry() = default;
  // The display names of the serial ports present now, in the system's order, each ending in its
  // port as "(COM<n>)" when it has a number. A port that cannot be read is left out; never throws.
  virtual std::vector<std::string> ScanComPortNames() = 0;
};

// The port number that a display name gives its USB-to-UART bridge: the text between "COM" and
// the last character, found after "USB to UART Bridge" (both with letter case). Empty when the
// name names no bridge or the number does not convert completely.
std::optional<std::int32_t> BridgePortNumber(std::string_view name);

// Finds the meter's port by itself, at start-up and when a device arrives, and answers device
// arrival and removal with a tone pair and the port panel; a removal stops a running download.
// GUI thread only. Everything passed in must outlive the object.
class PortDiscovery {
 public:
  // saveSettings writes the port to the settings file (SaveAppSettings) and throws with
  // "Unable to write to <path>" when it cannot.
  PortDiscovery(ComPortRegistry& registry, TonePlayer& tones, DownloadSession& session,
                TGlobalOption& option, std::function<void()> saveSettings, DownloadView& view);

  // Scans the ports and adopts every bridge's number in list order, so the last one wins: into the
  // options, the meter driver (used from its next opening) and the settings file. No bridge:
  // nothing changes. Throws what saveSettings throws; the number is in use by then.
  void QueryUSBComm();

  // A device arrived: rising tones, a new scan, "Meter Device Connected" in the port panel. A
  // failed scan is told as an error and leaves the panel as it is.
  void DeviceArrived();
  // A serial port arrived on a device whose arrival has been answered: a new scan only. Errors as
  // for DeviceArrived.
  void PortArrived();
  // A device was removed: falling tones, a running download stopped, the port panel emptied.
  void DeviceRemoved();

 private:
  ComPortRegistry& registry_;
  TonePlayer& tones_;
  DownloadSession& session_;
  TGlobalOption& option_;
  std::function<void()> saveSettings_;
  DownloadView& view_;
};

}  // namespace tessel
