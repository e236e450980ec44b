#include "meter/ComPort.h"

#include <filesystem>

#include "shell/CaseInsensitivePath.h"

namespace tessel {

std::string ComPortDevice(int port, const std::string& dataRoot) {
  const std::string name = "COM" + std::to_string(port);
  const std::string mapped = ResolveCaseInsensitive(dataRoot, {"ports", name});
  std::error_code error;
  if (std::filesystem::exists(std::filesystem::symlink_status(mapped, error))) return mapped;
  if (port <= 16) return "/dev/ttyUSB" + std::to_string(port - 1);
  if (port <= 32) return "/dev/ttyACM" + std::to_string(port - 17);
  return "/dev/ttyS" + std::to_string(port - 33);
}

}  // namespace tessel
