#include "shell/SingleInstance.h"

#include "shell/LockFile.h"

namespace tessel {

InstanceFound IsAnotherInstanceRunning(const std::string& lockPath, RunningCopy& copy) {
  // The holder may be this user's own copy on this data folder: then it simply comes forward.
  if (copy.Raise()) return InstanceFound::Raised;
  return DatabaseLockExists(lockPath) ? InstanceFound::AnotherUser : InstanceFound::None;
}

}  // namespace tessel
