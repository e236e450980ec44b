#pragma once

#include <sys/types.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace tessel {

// True when the lock file is held by a running process. A lock file that no process holds is left
// over from a run that ended abnormally, whichever user made it: it is removed and the test
// reports false. Throws StaleLockFile when such a file cannot be removed.
bool DatabaseLockExists(const std::string& lockPath);

// Who holds a lock file, as the system tells it: the process, its user and its program's name.
struct LockHolder {
  pid_t pid;
  uid_t uid;
  std::string program;
};

// The holder of the lock file; nothing when no process holds it or the system does not tell.
std::optional<LockHolder> DatabaseLockHolder(const std::string& lockPath);

// A lock file that no process holds cannot be removed; the message says why and what to do.
class StaleLockFile : public std::runtime_error {
 public:
  StaleLockFile(const std::string& lockPath, int error);
};

// Another process holds the lock file.
class DatabaseLockHeld : public std::runtime_error {
 public:
  DatabaseLockHeld()
      : std::runtime_error("The program is being run by another user, please check it!") {}
};

// Holds the lock file for as long as the database is open; removes it on release.
class DatabaseLock {
 public:
  // Throws DatabaseLockHeld when another process holds the file, std::system_error (with the path)
  // when it cannot be created.
  explicit DatabaseLock(std::string lockPath);
  ~DatabaseLock();

  DatabaseLock(const DatabaseLock&) = delete;
  DatabaseLock& operator=(const DatabaseLock&) = delete;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace tessel
