#pragma once

#include <string>

namespace tessel {

// Reaches a copy of the program that is already running.
class RunningCopy {
 public:
  virtual ~RunningCopy() = default;
  // Asks the running copy to restore or raise its window; false when no copy answers.
  virtual bool Raise() = 0;
};

// What this copy found before it starts. Unless None, it must end at once.
enum class InstanceFound {
  None,
  Raised,       // a running copy of this user on this data folder, now in front: nothing to say
  AnotherUser,  // a process that does not answer holds the database: the user is to be told
};

// Looks for the holder of the database's lock file lockPath, and asks copy to come forward.
InstanceFound IsAnotherInstanceRunning(const std::string& lockPath, RunningCopy& copy);

}  // namespace tessel
