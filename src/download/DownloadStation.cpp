/*
 * Wires the download's parts together and shuts them down in order; the session gets references to
 * the driver and notifier built before it.
 */
#include "download/DownloadStation.h"

#include "meter/MeterNotifier.h"
#include "meter/SerialPort.h"
#include "shell/AppPaths.h"
#include "shell/Settings.h"

namespace tessel {

// Members are built in declaration order, so *notifier_ and meter_ exist when session_ binds to
// them. The save callback copies the folder but refers to option, which must outlive it.
DownloadStation::DownloadStation(const AppPaths& paths, std::unique_ptr<SerialPort> port,
                                 std::unique_ptr<MeterNotifier> notifier, TDM& dm,
                                 const UserTexts& texts, TGlobalOption& option,
                                 std::function<void()> reloadSettings, DownloadView& view,
                                 ComPortRegistry& registry, TonePlayer& tones, TickSource ticks)
    : notifier_(std::move(notifier)),
      meter_(std::move(port), paths.RawLogFile(), std::move(ticks)),
      session_(meter_, *notifier_, dm, texts, option, std::move(reloadSettings), view, registry,
               paths.UserDir + kSettingsFileName),
      discovery_(
          registry, tones, session_, option,
          [userDir = paths.UserDir, &option] { SaveAppSettings(userDir, option); }, view) {}

// Closes while every member still exists; the view and database must be alive too.
DownloadStation::~DownloadStation() {
  session_.Close();
}

}  // namespace tessel
