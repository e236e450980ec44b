#include "shell/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "shell/FdWriter.h"
#include "shell/TemporaryFile.h"

namespace tessel {

namespace {

// A settings file may come to hold the database key: readable by its owner only.
constexpr mode_t kNewFileMode = 0600;

[[noreturn]] void Fail(int error = errno) {
  throw std::system_error(error, std::generic_category());
}

// Where a symbolic link leads, followed to its end even when that does not exist yet: a settings
// file that is a link is written through to its target, never replaced by a file.
std::filesystem::path FinalTarget(std::filesystem::path path) {
  namespace fs = std::filesystem;
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(path, error))) return path;
    const fs::path next = fs::read_symlink(path, error);
    if (error) Fail(error.value());
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  Fail(ELOOP);
}

// Throws std::system_error with the reason.
void Replace(const std::string& path, const std::function<void(int fd)>& write) {
  const std::filesystem::path target = FinalTarget(path);
  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) Fail(EISDIR);
  // No errno says this in words of its own.
  if (exists && !S_ISREG(existing.st_mode))
    throw std::runtime_error("Unable to write to " + path + ": Not a regular file");
  // Renaming would replace a file the user made read-only; the system refuses writing it.
  if (exists && ::access(target.c_str(), W_OK) != 0) Fail();

  // Made 0600, the copy is never readable by more users than the final mode allows.
  TemporaryFile copy(target.string());
  if (exists && (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) &&
      ::fchown(copy.Fd(), existing.st_uid, existing.st_gid) != 0) {
    Fail();
  }
  if (::fchmod(copy.Fd(), exists ? existing.st_mode & 07777 : kNewFileMode) != 0) Fail();
  write(copy.Fd());
  if (::fsync(copy.Fd()) != 0) Fail();
  copy.Close();
  if (::rename(copy.Path().c_str(), target.c_str()) != 0) Fail();
  copy.Keep();
  // The rename itself reaches the disk with its folder.
  const int folder = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
}

}  // namespace

void ReplaceFileContents(const std::string& path, const std::string& bytes) {
  ReplaceFile(path, [&bytes](int fd) { WriteAll(fd, bytes); });
}

void ReplaceFile(const std::string& path, const std::function<void(int fd)>& write) {
  try {
    Replace(path, write);
  } catch (const std::system_error& error) {
    throw std::runtime_error("Unable to write to " + path + ": " +
                             std::strerror(error.code().value()));
  }
}

}  // namespace tessel
