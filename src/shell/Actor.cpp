/*
 * Pairs the effective user's name with the system's host name.
 */
#include "shell/Actor.h"

#include <unistd.h>

#include <climits>

#include "shell/UserName.h"

namespace tessel {

Actor ThisActor() {
  Actor actor{EffectiveUserName(), "unknown"};
  char host[HOST_NAME_MAX + 1] = {};
  // The byte held back stays zero, so even a truncated name is terminated.
  if (::gethostname(host, sizeof host - 1) == 0 && host[0]) actor.workstation = host;
  return actor;
}

}  // namespace tessel
