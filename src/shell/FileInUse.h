#pragma once

#include <string>

namespace tessel {

// True when the file exists and cannot be opened exclusively.
bool FileInUse(const std::string& path);

}  // namespace tessel
