#include "meter/Tlog.h"

#include <cerrno>
#include <ctime>
#include <system_error>

#include "meter/HexDump.h"

namespace tessel {

std::mutex& RawLogLock() {
  static std::mutex lock;
  return lock;
}

namespace {

std::string TodaysLogName() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char name[32];
  std::strftime(name, sizeof name, "HB%Y%m%d.log", &local);
  return name;
}

}  // namespace

Tlog::Tlog(std::string name) : fileName_(name.empty() ? TodaysLogName() : std::move(name)) {
  logFile_.reset(std::fopen(fileName_.c_str(), "ab"));
  if (!logFile_) throw std::system_error(errno, std::generic_category(), fileName_);
}

void Tlog::Write(std::string_view text, bool hexDump) {
  const std::string dump = hexDump ? HexDumpText(text) : std::string();
  const std::string_view bytes = hexDump ? std::string_view(dump) : text;
  std::lock_guard lock(RawLogLock());
  if (std::fwrite(bytes.data(), 1, bytes.size(), logFile_.get()) != bytes.size() ||
      std::fflush(logFile_.get()) != 0) {
    throw std::system_error(errno, std::generic_category(), fileName_);
  }
}

}  // namespace tessel
