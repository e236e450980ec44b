/*
 * Lists the tty devices that udev knows and hands each one's system path, device node and model
 * text to SerialPortNames, which makes the names returned. Each scan starts from a fresh udev
 * context, so nothing is kept between calls but the data root.
 */
#include "platform/UdevPortRegistry.h"

#include <libudev.h>

#include <memory>

#include "platform/SerialPortNames.h"

namespace tessel {

namespace {

// One deleter for the three handle types, so that every early return releases what was acquired.
struct UdevUnref {
  void operator()(udev* handle) const { udev_unref(handle); }
  void operator()(udev_enumerate* handle) const { udev_enumerate_unref(handle); }
  void operator()(udev_device* handle) const { udev_device_unref(handle); }
};

// udev answers null for a property a device lacks, and a std::string must not be built from null.
std::string Text(const char* text) {
  return text ? text : "";
}

}  // namespace

UdevPortRegistry::UdevPortRegistry(std::string dataRoot) : dataRoot_(std::move(dataRoot)) {}

std::vector<std::string> UdevPortRegistry::ScanComPortNames() {
  const std::unique_ptr<udev, UdevUnref> context(udev_new());
  if (!context) return {};
  const std::unique_ptr<udev_enumerate, UdevUnref> enumeration(udev_enumerate_new(context.get()));
  if (!enumeration || udev_enumerate_add_match_subsystem(enumeration.get(), "tty") < 0 ||
      udev_enumerate_scan_devices(enumeration.get()) < 0) {
    return {};
  }
  std::vector<TtyDevice> devices;
  for (udev_list_entry* entry = udev_enumerate_get_list_entry(enumeration.get()); entry;
       entry = udev_list_entry_get_next(entry)) {
    const std::unique_ptr<udev_device, UdevUnref> device(
        udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(entry)));
    // A device may vanish between the scan and this lookup; one without a device node cannot be
    // opened.
    if (!device || !udev_device_get_devnode(device.get())) continue;
    devices.push_back({Text(udev_device_get_syspath(device.get())),
                       Text(udev_device_get_devnode(device.get())),
                       Text(udev_device_get_property_value(device.get(), "ID_MODEL"))});
  }
  return SerialPortNames(devices, dataRoot_);
}

}  // namespace tessel
