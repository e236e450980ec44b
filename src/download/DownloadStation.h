#pragma once

#include <functional>
#include <memory>

#include "download/DownloadSession.h"
#include "download/PortDiscovery.h"
#include "meter/HBMeter.h"
#include "meter/Ticks.h"

namespace tessel {

class MeterNotifier;
class SerialPort;
class TDM;
class TonePlayer;
class UserTexts;
struct AppPaths;
struct TGlobalOption;

// The download's parts, put together in one place for the window, tesselctl and the tests: the
// meter driver on its serial port with the raw log in the user's folder, the notifier that
// carries the driver's events to the GUI thread, the download session and port discovery (which
// saves the port it finds in the user's settings file).
//
// The platform gives the serial port and the notifier; the driver's thread stops before either
// goes. GUI thread only. Everything passed by reference must outlive the station.
class DownloadStation {
 public:
  // reloadSettings re-reads the paths and the settings file (InitAppPaths) at every Start.
  DownloadStation(const AppPaths& paths, std::unique_ptr<SerialPort> port,
                  std::unique_ptr<MeterNotifier> notifier, TDM& dm, const UserTexts& texts,
                  TGlobalOption& option, std::function<void()> reloadSettings, DownloadView& view,
                  ComPortRegistry& registry, TonePlayer& tones, TickSource ticks = SystemTicks);
  // A running download is stopped and the port closed.
  ~DownloadStation();

  DownloadStation(const DownloadStation&) = delete;
  DownloadStation& operator=(const DownloadStation&) = delete;

  CHBMeter& Meter() { return meter_; }
  DownloadSession& Session() { return session_; }
  PortDiscovery& Discovery() { return discovery_; }

 private:
  std::unique_ptr<MeterNotifier> notifier_;  // first in, last out: the driver posts to it
  CHBMeter meter_;
  DownloadSession session_;
  PortDiscovery discovery_;
};

}  // namespace tessel
