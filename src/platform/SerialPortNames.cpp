#include "platform/SerialPortNames.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "meter/ComPort.h"

namespace tessel {

namespace {

namespace fs = std::filesystem;

std::string FirstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

// An 8250 driver registers every slot it might have; a slot without a UART reads type 0.
bool IsEmptyUartSlot(const fs::path& sysPath, const fs::path& hardware) {
  std::error_code error;
  const fs::path driver = fs::read_symlink(hardware / "driver", error);
  return !error && driver.filename() == "serial8250" && FirstLine(sysPath / "type") == "0";
}

// The product string of the USB device the port belongs to: the nearest folder up from the port's
// hardware that describes a USB device.
std::string UsbProduct(fs::path hardware) {
  for (; hardware.has_relative_path(); hardware = hardware.parent_path()) {
    std::error_code error;
    if (fs::exists(hardware / "idVendor", error)) return FirstLine(hardware / "product");
  }
  return "";
}

std::string ModelText(const TtyDevice& device, const fs::path& hardware) {
  std::string model = device.model;
  std::replace(model.begin(), model.end(), '_', ' ');
  if (model.empty()) model = UsbProduct(hardware);
  if (model.empty()) model = fs::path(device.devNode).filename().string();
  return model;
}

}  // namespace

std::vector<std::string> SerialPortNames(const std::vector<TtyDevice>& devices,
                                         const std::string& dataRoot) {
  std::vector<std::string> names;
  for (const TtyDevice& device : devices) {
    std::error_code error;
    const fs::path hardware = fs::canonical(fs::path(device.sysPath) / "device", error);
    if (error || IsEmptyUartSlot(device.sysPath, hardware)) continue;
    const auto number = ComPortNumber(device.devNode, dataRoot);
    names.push_back(
        ModelText(device, hardware) + " (" +
        (number ? "COM" + std::to_string(*number) : fs::path(device.devNode).filename().string()) +
        ")");
  }
  return names;
}

}  // namespace tessel
