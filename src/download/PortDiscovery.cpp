/*
 * Reads port numbers out of the serial ports' display names and puts a found number into use in
 * the options, the session and the settings file. The two arrival handlers run the scan through
 * Reported, so a failure is told to the user, while a direct caller of QueryUSBComm gets the
 * exception itself. Removal starts no scan.
 */
#include "download/PortDiscovery.h"

#include "download/DeviceTones.h"
#include "download/DownloadSession.h"
#include "shell/IniFile.h"
#include "shell/Settings.h"

namespace tessel {

namespace {

constexpr std::string_view kBridgeMarker = "USB to UART Bridge";
constexpr std::string_view kPortMarker = "COM";

}  // namespace

// For a name ending in "USB to UART Bridge (COM7)", rest is " (COM7)", the number starts at index
// 5, and dropping the last character leaves "7".
std::optional<std::int32_t> BridgePortNumber(std::string_view name) {
  const auto bridge = name.find(kBridgeMarker);
  if (bridge == std::string_view::npos) return std::nullopt;
  const std::string_view rest = name.substr(bridge + kBridgeMarker.size());
  const auto port = rest.find(kPortMarker);
  if (port == std::string_view::npos) return std::nullopt;
  // Everything after "COM" but the closing character; a number may have leading blanks.
  const std::size_t start = port + kPortMarker.size();
  if (rest.size() <= start) return std::nullopt;
  std::string_view number = rest.substr(start, rest.size() - start - 1);
  while (!number.empty() && number.front() == ' ')
    number.remove_prefix(1);
  return ParseProfileInteger(number);
}

PortDiscovery::PortDiscovery(ComPortRegistry& registry, TonePlayer& tones, DownloadSession& session,
                             TGlobalOption& option, std::function<void()> saveSettings,
                             DownloadView& view)
    : registry_(registry),
      tones_(tones),
      session_(session),
      option_(option),
      saveSettings_(std::move(saveSettings)),
      view_(view) {}

void PortDiscovery::QueryUSBComm() {
  for (const std::string& name : registry_.ScanComPortNames()) {
    const auto port = BridgePortNumber(name);
    if (!port) continue;
    option_.Comm.Port = *port;
    session_.SetMeterPort(*port);
    // Saving comes last and runs once per bridge: if it throws, the loop ends and bridges further
    // down the list are not adopted.
    saveSettings_();
  }
}

void PortDiscovery::DeviceArrived() {
  PlayDeviceTone(tones_, kDeviceArrivalTone);
  if (Reported(view_, [this] { QueryUSBComm(); }))
    view_.SetStatusText(DownloadView::kPortPanel, "Meter Device Connected");
}

void PortDiscovery::PortArrived() {
  Reported(view_, [this] { QueryUSBComm(); });
}

void PortDiscovery::DeviceRemoved() {
  PlayDeviceTone(tones_, kDeviceRemovalTone);
  session_.DeviceRemoved();
  view_.SetStatusText(DownloadView::kPortPanel, "");
}

}  // namespace tessel
