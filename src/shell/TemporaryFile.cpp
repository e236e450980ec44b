#include "shell/TemporaryFile.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace tessel {

TemporaryFile::TemporaryFile(const std::string& beside) {
  const std::filesystem::path near(beside);
  path_ = (near.parent_path() / ("." + near.filename().string() + ".XXXXXX")).string();
  fd_ = ::mkstemp(path_.data());
  if (fd_ < 0) throw std::system_error(errno, std::generic_category(), beside);
}

TemporaryFile::~TemporaryFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!kept_) ::unlink(path_.c_str());
}

void TemporaryFile::Close() {
  const int fd = fd_;
  fd_ = -1;
  if (fd >= 0 && ::close(fd) != 0) throw std::system_error(errno, std::generic_category(), path_);
}

}  // namespace tessel
