#include "shell/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace tessel {

namespace {

// A settings file may come to hold the database key: readable by its owner only.
constexpr mode_t kNewFileMode = 0600;

class WriteFailure : public std::runtime_error {
 public:
  WriteFailure(const std::string& path, int error)
      : std::runtime_error("Unable to write to " + path + ": " + std::strerror(error)) {}
};

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

void ReplaceFileContents(const std::string& path, const std::string& bytes) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path target(path);
  if (fs::is_symlink(fs::symlink_status(path, error))) {
    target = fs::weakly_canonical(path, error);
    if (error) throw WriteFailure(path, error.value());
  }

  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (exists && !S_ISREG(existing.st_mode)) throw WriteFailure(path, EISDIR);
  // Renaming would replace a file the user made read-only; the system refuses writing it.
  if (exists && ::access(target.c_str(), W_OK) != 0) throw WriteFailure(path, errno);

  // mkstemp makes the file 0600, so it is never readable by more users than the final mode allows.
  std::string temp =
      (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) throw WriteFailure(path, errno);
  const auto fail = [&](int reason) {
    ::close(fd);
    ::unlink(temp.c_str());
    throw WriteFailure(path, reason);
  };
  const mode_t mode = exists ? existing.st_mode & 07777 : kNewFileMode;
  if (exists && (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) &&
      ::fchown(fd, existing.st_uid, existing.st_gid) != 0) {
    fail(errno);
  }
  if (::fchmod(fd, mode) != 0 || !WriteAll(fd, bytes) || ::fsync(fd) != 0) fail(errno);
  if (::close(fd) != 0) {
    const int reason = errno;
    ::unlink(temp.c_str());
    throw WriteFailure(path, reason);
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int reason = errno;
    ::unlink(temp.c_str());
    throw WriteFailure(path, reason);
  }
  // The rename itself reaches the disk with its folder.
  const int folder = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
}

}  // namespace tessel
