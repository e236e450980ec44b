/*
 * Translates between COM numbers and device paths in both directions. Each direction looks at the
 * "ports" folder first and falls back on fixed ranges of device names. The ranges are spelled out
 * in both functions, so a change to one must be matched in the other.
 */
#include "meter/ComPort.h"

#include <cctype>
#include <charconv>
#include <filesystem>
#include <string_view>

#include "shell/CaseInsensitivePath.h"

namespace tessel {

namespace {

constexpr int kLastPort = 255;

// With ignoreCase just the text is raised to upper case, so the prefix must be upper case already.
// "com7" after "COM" gives 7, while "COM" and "COM07" give nothing.
std::optional<int> NumberAfter(std::string_view text, std::string_view prefix, bool ignoreCase) {
  if (text.size() <= prefix.size()) return std::nullopt;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const char c =
        ignoreCase ? static_cast<char>(std::toupper(static_cast<unsigned char>(text[i]))) : text[i];
    if (c != prefix[i]) return std::nullopt;
  }
  const std::string_view digits = text.substr(prefix.size());
  // Digits only: no sign ("ttyUSB-1"), no leading zero.
  if (!std::isdigit(static_cast<unsigned char>(digits[0])) ||
      (digits.size() > 1 && digits[0] == '0'))
    return std::nullopt;
  int number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // Refuses numbers too large for an int and trailing characters, as in "7a".
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return number;
}

std::optional<int> InRange(std::optional<int> port) {
  if (port && *port >= 1 && *port <= kLastPort) return port;
  return std::nullopt;
}

// The entry for COM<port> in "ports", empty when there is none.
std::string PortsEntry(int port, const std::string& dataRoot) {
  const std::string mapped =
      ResolveCaseInsensitive(dataRoot, {"ports", "COM" + std::to_string(port)});
  std::error_code error;
  // The link itself is examined, not its target, so an entry whose device is unplugged still
  // counts.
  return std::filesystem::exists(std::filesystem::symlink_status(mapped, error)) ? mapped : "";
}

}  // namespace

std::string ComPortDevice(int port, const std::string& dataRoot) {
  if (std::string mapped = PortsEntry(port, dataRoot); !mapped.empty()) return mapped;
  // COM5 becomes ttyUSB4, COM20 becomes ttyACM3 and COM40 becomes ttyS7.
  if (port <= 16) return "/dev/ttyUSB" + std::to_string(port - 1);
  if (port <= 32) return "/dev/ttyACM" + std::to_string(port - 17);
  return "/dev/ttyS" + std::to_string(port - 33);
}

std::optional<int> ComPortNumber(const std::string& device, const std::string& dataRoot) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path target = fs::weakly_canonical(device, error);
  std::optional<int> mapped;
  const fs::path ports = ResolveCaseInsensitive(dataRoot, {"ports"});
  // A missing or unreadable folder ends the loop through error and leaves the fixed ranges to
  // decide.
  for (fs::directory_iterator entry(ports, error), end; !error && entry != end;
       entry.increment(error)) {
    const auto number = InRange(NumberAfter(entry->path().filename().string(), "COM", true));
    std::error_code same;
    // A dead link sets same rather than error, so the search goes on. Directory order is
    // unspecified, hence the comparison for the lowest number.
    if (number && fs::equivalent(entry->path(), target, same) && (!mapped || *number < *mapped))
      mapped = number;
  }
  if (mapped) return mapped;
  const std::string name = fs::path(device).filename().string();
  std::optional<int> fixed;
  // The limits keep the ranges apart: ttyUSB15 is COM16, but ttyUSB16 gets no number instead of
  // running into COM17, which is ttyACM0.
  if (const auto usb = NumberAfter(name, "ttyUSB", false); usb && *usb <= 15) {
    fixed = *usb + 1;
  } else if (const auto acm = NumberAfter(name, "ttyACM", false); acm && *acm <= 15) {
    fixed = *acm + 17;
  } else if (const auto serial = NumberAfter(name, "ttyS", false);
             serial && *serial <= kLastPort - 33) {
    fixed = *serial + 33;
  }
  // A number whose "ports" entry leads elsewhere no longer reaches the device.
  if (fixed && !PortsEntry(*fixed, dataRoot).empty()) return std::nullopt;
  return fixed;
}

}  // namespace tessel
