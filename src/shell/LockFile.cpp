#include "shell/LockFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

// An open file can always be unlinked here, so "cannot be removed" becomes "is locked": the lock is
// an flock held for as long as the database is open. A lock file is only ever unlinked by a process
// that holds its lock, and a holder checks after locking that its file is still the one at the
// path.

namespace tessel {

namespace {

// The file at path is the one open as fd (it was not unlinked or replaced in between).
bool StillAtPath(int fd, const std::string& path) {
  struct stat opened {};
  struct stat named {};
  return ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

}  // namespace

// Read-only handles: flock needs no write access, so a stale file left by another user is still
// recognised as stale.
bool DatabaseLockExists(const std::string& lockPath) {
  const int fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      if (StillAtPath(fd, lockPath)) ::unlink(lockPath.c_str());
    }
    ::close(fd);
  }
  return ::access(lockPath.c_str(), F_OK) == 0;
}

DatabaseLock::DatabaseLock(std::string lockPath) : path_(std::move(lockPath)) {
  for (;;) {
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) throw std::system_error(errno, std::generic_category(), path_);
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      ::close(fd_);
      if (error == EWOULDBLOCK) throw DatabaseLockHeld();
      throw std::system_error(error, std::generic_category(), path_);
    }
    if (StillAtPath(fd_, path_)) return;
    // A stale file was removed between our open and our lock: take the new one.
    ::close(fd_);
  }
}

DatabaseLock::~DatabaseLock() {
  ::unlink(path_.c_str());
  ::close(fd_);
}

}  // namespace tessel
