#pragma once

#include <string>

namespace tessel {

// Checks that a key or token file is readable by its owner alone, as a secret must be. what
// names it for the user ("key file"). Throws EhrError (Refused) saying why it is not used: it
// cannot be read, or others may read it (with the chmod that mends it).
void CheckPrivateFile(const std::string& path, const std::string& what);

// The text of a private file (CheckPrivateFile), without the line end it may close with. Throws
// as CheckPrivateFile, and when it is empty.
std::string ReadPrivateFile(const std::string& path, const std::string& what);

}  // namespace tessel
