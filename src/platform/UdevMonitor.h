#pragma once

#include <QObject>
#include <memory>
#include <string_view>

class QSocketNotifier;
struct udev;
struct udev_monitor;

namespace tessel {

// What an event of udev means to port discovery. A USB device and the serial port on it are one
// device: the USB device's arrival and removal are announced, its port's arrival asks for a scan.
enum class DeviceChange { None, DeviceArrival, PortArrival, DeviceRemoval };

// The meaning of one udev event, from its action, subsystem, device type and device path.
DeviceChange ClassifyDeviceEvent(std::string_view action, std::string_view subsystem,
                                 std::string_view devType, std::string_view devPath);

// Watches udev's announcements of USB devices and serial ports on the GUI thread's event loop.
// Without a udev daemon nothing is ever announced; the object works all the same.
class UdevMonitor : public QObject {
  Q_OBJECT

 public:
  explicit UdevMonitor(QObject* parent = nullptr);
  ~UdevMonitor() override;

 signals:
  // Every announced arrival or removal, one signal per device event.
  void DeviceChanged(tessel::DeviceChange change);

 private:
  void ReceiveEvents();

  struct Handles;
  std::unique_ptr<Handles> handles_;
  // Goes before the socket it watches.
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace tessel
