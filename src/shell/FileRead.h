#pragma once

#include <string>

namespace tessel {

// The whole contents of a file. Throws std::system_error with the reason: a folder, say, is
// "Is a directory" (a stream opens it and reads nothing).
std::string ReadWholeFile(const std::string& path);

}  // namespace tessel
