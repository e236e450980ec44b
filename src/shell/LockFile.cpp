#include "shell/LockFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>
#include <vector>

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

// The locks the kernel lists in /proc/locks on the file ("1: FLOCK  ADVISORY  WRITE 4242
// 08:01:131090 0 EOF"): the holders' process ids, and whether the list could be read at all.
struct Holders {
  bool listed = false;
  std::vector<pid_t> pids;
};

Holders LockHolders(const struct stat& file) {
  std::ifstream locks("/proc/locks");
  char id[64];
  std::snprintf(id, sizeof id, "%02x:%02x:%llu", major(file.st_dev), minor(file.st_dev),
                static_cast<unsigned long long>(file.st_ino));
  Holders holders;
  for (std::string line; std::getline(locks, line);) {
    std::istringstream words(line);
    std::string previous;
    for (std::string word; words >> word; previous = word) {
      // A waiter's line has "->": it holds nothing.
      if (word == "->") break;
      if (word == id) holders.pids.push_back(static_cast<pid_t>(std::atol(previous.c_str())));
    }
  }
  holders.listed = locks.eof();
  return holders;
}

// Whether any process holds a lock on the file. Used for a file this user may not even open, such
// as one root left behind: whoever made it, a file nobody holds is stale. Without the kernel's
// list nothing can be known: the file counts as held.
bool LockedByAnyProcess(const struct stat& file) {
  const Holders holders = LockHolders(file);
  return !holders.listed || !holders.pids.empty();
}

// The first line of a /proc/<pid> file's text, or of the field that begins with key.
std::string ProcessField(pid_t pid, const char* file, std::string_view key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  for (std::string line; std::getline(in, line);) {
    if (line.compare(0, key.size(), key) == 0) return line.substr(key.size());
  }
  return {};
}

void RemoveStale(const std::string& lockPath) {
  if (::unlink(lockPath.c_str()) != 0 && errno != ENOENT) throw StaleLockFile(lockPath, errno);
}

}  // namespace

std::optional<LockHolder> DatabaseLockHolder(const std::string& lockPath) {
  struct stat file {};
  if (::stat(lockPath.c_str(), &file) != 0) return std::nullopt;
  for (const pid_t pid : LockHolders(file).pids) {
    // The real user id, the first of the four the status lists.
    const std::string uid = ProcessField(pid, "status", "Uid:");
    if (uid.empty()) continue;
    return LockHolder{pid, static_cast<uid_t>(std::atol(uid.c_str())),
                      ProcessField(pid, "comm", "")};
  }
  return std::nullopt;
}

StaleLockFile::StaleLockFile(const std::string& lockPath, int error)
    : std::runtime_error("The lock file " + lockPath +
                         " was left by a copy of the program that has ended, and cannot be "
                         "removed: " +
                         std::strerror(error) + ". Remove it as its owner or as root.") {}

// Read-only handles: flock needs no write access, so a stale file left by another user is still
// recognised as stale.
bool DatabaseLockExists(const std::string& lockPath) {
  struct Handle {
    int fd;
    ~Handle() {
      if (fd >= 0) ::close(fd);
    }
  } handle{::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC)};
  if (handle.fd >= 0) {
    // Removed while its lock is held, as every removal is.
    if (::flock(handle.fd, LOCK_EX | LOCK_NB) == 0 && StillAtPath(handle.fd, lockPath))
      RemoveStale(lockPath);
  } else if (errno == EACCES) {
    struct stat file {};
    if (::stat(lockPath.c_str(), &file) == 0 && !LockedByAnyProcess(file)) RemoveStale(lockPath);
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
