#include "meter/Tlog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>

#include "meter/HexDump.h"
#include "shell/DateTime.h"

namespace tessel {

std::mutex& RawLogLock() {
  static std::mutex lock;
  return lock;
}

namespace {

std::string TodaysLogName() {
  return LocalNowText("HB%Y%m%d.log");
}

}  // namespace

Tlog::Tlog(std::string name) : fileName_(name.empty() ? TodaysLogName() : std::move(name)) {
  Open();
}

Tlog::~Tlog() {
  if (fd_ >= 0) ::close(fd_);
}

void Tlog::Open() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = ::open(fileName_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) throw std::system_error(errno, std::generic_category(), fileName_);
  struct stat opened {};
  if (::fstat(fd_, &opened) != 0)
    throw std::system_error(errno, std::generic_category(), fileName_);
  device_ = opened.st_dev;
  inode_ = opened.st_ino;
}

bool Tlog::StillAtPath() const {
  struct stat named {};
  return ::stat(fileName_.c_str(), &named) == 0 && named.st_dev == device_ &&
         named.st_ino == inode_;
}

void Tlog::Write(std::string_view text, bool hexDump) {
  const std::string dump = hexDump ? HexDumpText(text) : std::string();
  std::string_view bytes = hexDump ? std::string_view(dump) : text;
  std::lock_guard lock(RawLogLock());
  // Whether the file was moved or removed is looked at every 50 ms, not at every record: what is
  // written meanwhile is in the moved file, on disk all the same.
  const auto now = std::chrono::steady_clock::now();
  if (fd_ < 0 || now - checked_ >= kCheckPeriod) {
    if (fd_ < 0 || !StillAtPath()) Open();
    checked_ = now;
  }
  const off_t before = ::lseek(fd_, 0, SEEK_END);
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      const int error = written < 0 ? errno : EIO;
      // A dump cut inside a record (a full disk) would stand before every later one: the file
      // goes back to its last whole record. Should that fail too, the reader skips the piece.
      if (before >= 0 && ::ftruncate(fd_, before) != 0) {
      }
      throw std::system_error(error, std::generic_category(), fileName_);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace tessel
