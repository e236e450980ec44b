#pragma once

#include <string>

namespace tessel {

// The name of the user this process runs as, from the password database; the user's number when
// it has no entry there. Any thread.
std::string EffectiveUserName();

}  // namespace tessel
