// Port names as the system lists them, read from a sysfs tree built in a temporary folder (no
// udev daemon runs on build machines), the port numbers they carry, what udev's events mean, and
// what the system shows about a port that cannot be opened.

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>

#include "download/PortDiscovery.h"
#include "meter/ComPort.h"
#include "platform/PortDiagnosis.h"
#include "platform/SerialPortNames.h"
#include "platform/UdevMonitor.h"
#include "platform/UdevPortRegistry.h"
#include "support/TempDir.h"

namespace tessel {
namespace {

namespace fs = std::filesystem;

// A sysfs tree with the layout of the kernel's: devices under "devices", the tty class linking
// to them, and device files under "dev".
class FakeSysfs {
 public:
  // A USB serial port: USB device 1-<n> with its product string, interface, port and tty folders.
  void UsbPort(const std::string& name, const std::string& product, const std::string& model = "") {
    const fs::path usb = Root() / "devices/pci0000:00/usb1" / ("1-" + std::to_string(++usb_));
    fs::create_directories(usb);
    test::WriteFile(usb / "idVendor", "10c4\n");
    if (!product.empty()) test::WriteFile(usb / "product", product + "\n");
    const fs::path port = usb / (usb.filename().string() + ":1.0") / name;
    Tty(name, port, model);
  }
  // A UART slot of the 8250 driver; type 0 means no UART behind it.
  void UartPort(const std::string& name, int type) {
    const fs::path port = Root() / "devices/platform/serial8250" / name;
    Tty(name, port, "");
    fs::create_directories(Root() / "bus/platform/drivers/serial8250");
    fs::create_directory_symlink(Root() / "bus/platform/drivers/serial8250", port / "driver");
    test::WriteFile(Root() / "class/tty" / name / "type", std::to_string(type) + "\n");
  }
  // A terminal of the kernel's own, with no hardware behind it.
  void VirtualTerminal(const std::string& name) {
    const fs::path tty = Root() / "devices/virtual/tty" / name;
    fs::create_directories(tty);
    Link(name, tty);
  }
  // A port whose device has gone while the class still named it.
  void Gone(const std::string& name) { Link(name, Root() / "devices/gone" / name); }

  fs::path Root() const { return dir_.Path(); }
  std::string DataRoot() const { return (dir_.Path() / "VEXADATA").string(); }

  // The tty class as udev enumerates it: sorted by device path, with each device's ID_MODEL.
  std::vector<TtyDevice> Devices() const {
    std::vector<TtyDevice> devices;
    for (const auto& entry : fs::directory_iterator(Root() / "class/tty")) {
      const std::string name = entry.path().filename().string();
      const auto model = models_.find(name);
      std::error_code gone;
      devices.push_back({fs::weakly_canonical(entry.path(), gone).string(),
                         (Root() / "dev" / name).string(),
                         model == models_.end() ? "" : model->second});
    }
    std::sort(devices.begin(), devices.end(),
              [](const TtyDevice& a, const TtyDevice& b) { return a.sysPath < b.sysPath; });
    return devices;
  }

 private:
  void Tty(const std::string& name, const fs::path& hardware, const std::string& model) {
    const fs::path tty = hardware / "tty" / name;
    fs::create_directories(tty);
    fs::create_directory_symlink(hardware, tty / "device");
    Link(name, tty);
    if (!model.empty()) models_[name] = model;
  }
  void Link(const std::string& name, const fs::path& target) {
    fs::create_directories(Root() / "class/tty");
    fs::create_directories(Root() / "dev");
    fs::create_directory_symlink(target, Root() / "class/tty" / name);
    test::WriteFile(Root() / "dev" / name, "");
  }

  test::TempDir dir_;
  int usb_ = 0;
  std::map<std::string, std::string> models_;
};

TEST(PortDiscoveryTest, EveryPortWithHardwareIsNamedWithItsNumber) {
  FakeSysfs sysfs;
  sysfs.UsbPort("ttyUSB0", "CP2102 USB to UART Bridge Controller");
  sysfs.UsbPort("ttyUSB1", "", "CP2104_USB_to_UART_Bridge_Controller");
  sysfs.UsbPort("ttyUSB3", "Mapped Bridge");
  sysfs.UsbPort("ttyUSB20", "CP2102 USB to UART Bridge Controller");
  sysfs.UsbPort("ttyACM0", "");
  sysfs.UartPort("ttyS0", 4);
  sysfs.UartPort("ttyS1", 0);
  sysfs.VirtualTerminal("tty0");
  sysfs.Gone("ttyUSB9");
  fs::create_directories(fs::path(sysfs.DataRoot()) / "ports");
  fs::create_symlink(sysfs.Root() / "dev/ttyUSB3", fs::path(sysfs.DataRoot()) / "ports/com12");

  const std::vector<std::string> names = SerialPortNames(sysfs.Devices(), sysfs.DataRoot());

  EXPECT_EQ(names, (std::vector<std::string>{
                       "CP2102 USB to UART Bridge Controller (COM1)",
                       "CP2104 USB to UART Bridge Controller (COM2)",      // udev's model, blanks
                       "Mapped Bridge (COM12)",                            // its ports entry
                       "CP2102 USB to UART Bridge Controller (ttyUSB20)",  // no number reaches it
                       "ttyACM0 (COM17)",                                  // no model: its name
                       "ttyS0 (COM33)",
                   }));
  std::vector<std::int32_t> adopted;
  for (const auto& name : names)
    if (const auto port = BridgePortNumber(name)) adopted.push_back(*port);
  EXPECT_EQ(adopted, (std::vector<std::int32_t>{1, 2})) << "a port without a number is no choice";
}

TEST(PortDiscoveryTest, ThePortMappingReadBackwards) {
  test::TempDir dir;
  const std::string dataRoot = dir.Dir() + "VEXADATA";
  const fs::path ports = fs::path(dataRoot) / "ports";
  fs::create_directories(ports);
  test::WriteFile(dir.Path() / "meter", "");
  fs::create_symlink(dir.Path() / "meter", ports / "COM9");
  fs::create_symlink(dir.Path() / "meter", ports / "COM4");
  fs::create_symlink(dir.Path() / "meter", ports / "COM300");
  fs::create_symlink(dir.Path() / "elsewhere", ports / "COM2");

  const struct {
    std::string device;
    std::optional<int> number;
  } cases[] = {
      {(dir.Path() / "meter").string(), 4},  // the lowest of its entries; COM300 is no port
      {"/dev/ttyUSB0", 1},
      {"/dev/ttyUSB1", std::nullopt},  // COM2 leads elsewhere
      {"/dev/ttyUSB15", 16},
      {"/dev/ttyUSB16", std::nullopt},
      {"/dev/ttyACM0", 17},
      {"/dev/ttyACM15", 32},
      {"/dev/ttyS0", 33},
      {"/dev/ttyS222", 255},
      {"/dev/ttyS223", std::nullopt},
      {"/dev/ttyUSB01", std::nullopt},
      {"/dev/ttyAMA0", std::nullopt},
      {"/dev/ttyUSB-1", std::nullopt},  // no COM0
      {"/dev/ttyACM-16", std::nullopt},
      {"/dev/ttyS2147483647", std::nullopt},  // no overflow into a port
      {"/dev/ttyS-33", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ComPortNumber(c.device, dataRoot), c.number) << c.device;
    if (c.number && c.device.rfind("/dev/", 0) == 0) {
      EXPECT_EQ(ComPortDevice(*c.number, dataRoot), c.device) << "round trip of " << c.device;
    }
  }
}

TEST(PortDiscoveryTest, TheRealRegistryListsOnlyNamedPorts) {
  test::TempDir dir;
  UdevPortRegistry registry(dir.Dir() + "VEXADATA");
  for (const std::string& name : registry.ScanComPortNames()) {
    EXPECT_EQ(name.back(), ')') << name;
    EXPECT_EQ(name.find("(tty)"), std::string::npos) << "no virtual terminal: " << name;
  }
}

TEST(PortDiscoveryTest, WhatUdevEventsMean) {
  using enum DeviceChange;
  const std::string usbPort =
      "/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB0/tty/ttyUSB0";
  const struct {
    const char *action, *subsystem, *devType;
    std::string devPath;
    DeviceChange change;
  } cases[] = {
      {"add", "usb", "usb_device", "/devices/pci0000:00/usb1/1-2", DeviceArrival},
      {"remove", "usb", "usb_device", "/devices/pci0000:00/usb1/1-2", DeviceRemoval},
      {"add", "usb", "usb_interface", "/devices/pci0000:00/usb1/1-2/1-2:1.0", None},
      {"bind", "usb", "usb_device", "/devices/pci0000:00/usb1/1-2", None},
      {"add", "tty", "", usbPort, PortArrival},  // its USB device was announced
      {"remove", "tty", "", usbPort, None},      // its USB device's removal follows
      {"add", "tty", "", "/devices/pnp0/00:05/tty/ttyS4", DeviceArrival},
      {"remove", "tty", "", "/devices/pnp0/00:05/tty/ttyS4", DeviceRemoval},
      {"add", "tty", "", "/devices/virtual/tty/ptmx", None},
      {"add", "block", "disk", "/devices/pci0000:00/usb1/1-2/host6/block/sdb", None},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ClassifyDeviceEvent(c.action, c.subsystem, c.devType, c.devPath), c.change)
        << c.action << " " << c.devPath;
  }
}

TEST(PortDiscoveryTest, APermissionProblemNamesTheGroupTheUserLacks) {
  const group* dialout = ::getgrnam("dialout");
  if (!dialout) GTEST_SKIP() << "no dialout group";
  std::vector<gid_t> groups(static_cast<std::size_t>(::getgroups(0, nullptr)));
  ASSERT_GE(::getgroups(static_cast<int>(groups.size()), groups.data()), 0);
  if (std::find(groups.begin(), groups.end(), dialout->gr_gid) != groups.end())
    GTEST_SKIP() << "the test runs in the dialout group";
  test::TempDir dir;
  const fs::path device = dir.Path() / "ttyUSB0";
  test::WriteFile(device, "");
  EXPECT_EQ(GroupNotJoined(device.string()), "") << "the user's own group";
  ASSERT_EQ(::chown(device.c_str(), static_cast<uid_t>(-1), dialout->gr_gid), 0);
  EXPECT_EQ(GroupNotJoined(device.string()), "dialout");
  const PortFailureDetail detail =
      DiagnosePortFailure(PortFailure::PermissionDenied, device.string());
  EXPECT_EQ(detail.group, "dialout");
  EXPECT_EQ(detail.device, device.string());
  EXPECT_FALSE(detail.user.empty());

  // A group that may not read the device is no advice: the owner alone may open it.
  fs::permissions(device, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(GroupNotJoined(device.string()), "");
  const PortFailureDetail ownerOnly =
      DiagnosePortFailure(PortFailure::PermissionDenied, device.string());
  EXPECT_EQ(ownerOnly.group, "");
  EXPECT_EQ(ownerOnly.owner, ::getpwuid(::geteuid())->pw_name);
}

}  // namespace
}  // namespace tessel
