#pragma once

#include <string>

namespace tessel {

// Who changes a row's patient, as the audits keep it: the local file's and the clinic store's.
struct Actor {
  std::string user;         // the operating system's user name
  std::string workstation;  // the computer's host name
};

// The user this process runs as and the computer it runs on. Never throws: a user without a name
// reads as its number, a computer without one as "unknown".
Actor ThisActor();

}  // namespace tessel
