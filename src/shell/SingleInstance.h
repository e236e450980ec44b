#pragma once

#include <string>

namespace tessel {

class MessageBox;

// Reaches a copy of the program that is already running.
class RunningCopy {
 public:
  virtual ~RunningCopy() = default;
  // Asks the running copy to restore or raise its window; false when no copy answers.
  virtual bool Raise() = 0;
};

// True when this copy must end at once: a running copy of this user on this data folder was found
// and raised (nothing is shown), or a process that does not answer holds the database (the user is
// told that another user runs the program).
bool IsAnotherInstanceRunning(const std::string& lockPath, RunningCopy& copy, MessageBox& box);

}  // namespace tessel
