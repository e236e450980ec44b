/*
 * Turns udev's hot-plug events into DeviceChanged signals. The constructor subscribes to USB
 * devices and ttys, a socket notifier wakes ReceiveEvents when something is waiting, and
 * ClassifyDeviceEvent decides from four strings what, if anything, to signal.
 */
#include "platform/UdevMonitor.h"

#include <libudev.h>

#include <QSocketNotifier>

namespace tessel {

DeviceChange ClassifyDeviceEvent(std::string_view action, std::string_view subsystem,
                                 std::string_view devType, std::string_view devPath) {
  const bool added = action == "add";
  const bool removed = action == "remove";
  if (subsystem == "usb" && devType == "usb_device") {
    // Other actions, such as "change", fall through to the subsystem test below and end as None.
    if (added) return DeviceChange::DeviceArrival;
    if (removed) return DeviceChange::DeviceRemoval;
  }
  // Virtual terminals and pseudo-terminals are no devices a user plugs in.
  if (subsystem != "tty" || devPath.find("/virtual/") != std::string_view::npos) {
    return DeviceChange::None;
  }
  // A USB adapter's tty yields only PortArrival: unplugging the adapter already gives
  // DeviceRemoval through its usb_device event, so the tty's removal is dropped.
  if (devPath.find("/usb") != std::string_view::npos) {
    return added ? DeviceChange::PortArrival : DeviceChange::None;
  }
  if (added) return DeviceChange::DeviceArrival;
  if (removed) return DeviceChange::DeviceRemoval;
  return DeviceChange::None;
}

struct UdevMonitor::Handles {
  udev* context = udev_new();
  // Declared after context because its initialiser uses it; members initialise in order of
  // declaration.
  udev_monitor* monitor = context ? udev_monitor_new_from_netlink(context, "udev") : nullptr;

  ~Handles() {
    if (monitor) udev_monitor_unref(monitor);
    if (context) udev_unref(context);
  }
};

UdevMonitor::UdevMonitor(QObject* parent) : QObject(parent), handles_(std::make_unique<Handles>()) {
  udev_monitor* monitor = handles_->monitor;
  if (!monitor ||
      udev_monitor_filter_add_match_subsystem_devtype(monitor, "usb", "usb_device") < 0 ||
      udev_monitor_filter_add_match_subsystem_devtype(monitor, "tty", nullptr) < 0 ||
      udev_monitor_enable_receiving(monitor) < 0) {
    // With no notifier, ReceiveEvents is not triggered and no change is signalled.
    return;
  }
  notifier_ =
      std::make_unique<QSocketNotifier>(udev_monitor_get_fd(monitor), QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, &UdevMonitor::ReceiveEvents);
}

UdevMonitor::~UdevMonitor() = default;

void UdevMonitor::ReceiveEvents() {
  // The socket is non-blocking: take every event that is waiting.
  while (udev_device* device = udev_monitor_receive_device(handles_->monitor)) {
    const auto text = [](const char* value) { return std::string_view(value ? value : ""); };
    const DeviceChange change = ClassifyDeviceEvent(
        text(udev_device_get_action(device)), text(udev_device_get_subsystem(device)),
        text(udev_device_get_devtype(device)), text(udev_device_get_devpath(device)));
    // The views point into the device's own strings, so it is released only after classifying.
    udev_device_unref(device);
    if (change != DeviceChange::None) emit DeviceChanged(change);
  }
}

}  // namespace tessel
