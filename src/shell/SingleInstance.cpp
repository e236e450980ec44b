#include "shell/SingleInstance.h"

#include "shell/LockFile.h"
#include "shell/MessageBox.h"

namespace tessel {

bool IsAnotherInstanceRunning(const std::string& lockPath, RunningCopy& copy, MessageBox& box) {
  if (DatabaseLockExists(lockPath)) {
    // The holder may be this user's own copy on this data folder: then it simply comes forward.
    if (copy.Raise()) return true;
    box.Show("The program is being run by another user, please check it!", "warning",
             BoxIcon::Error, BoxButtons::Ok);
    return true;
  }
  return copy.Raise();
}

}  // namespace tessel
