/*
 * Names the user behind the process's effective user id.
 */
#include "shell/UserName.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace tessel {

std::string EffectiveUserName() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // A missing entry also returns 0, but leaves found null.
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_name)
    return found->pw_name;
  return std::to_string(::geteuid());
}

}  // namespace tessel
