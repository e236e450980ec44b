/*
 * Gathers written pieces in memory until 64 KiB are held, then sends them to the descriptor; the
 * caller's last call must be Flush.
 */
#include "shell/FdWriter.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace tessel {

void FdWriter::Write(std::string_view bytes) {
  buffer_.append(bytes);
  if (buffer_.size() >= kBufferSize) Flush();
}

void FdWriter::Flush() {
  WriteAll(fd_, buffer_);
  buffer_.clear();
}

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    // A return of 0 sets no errno, so EIO is thrown.
    if (written <= 0) throw std::system_error(written < 0 ? errno : EIO, std::generic_category());
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace tessel
