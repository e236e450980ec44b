#pragma once

#include <string>

namespace tessel {

// Creates the program's database at path: a new encrypted file with every table, keyed with key,
// readable by its owner only. It is built under a temporary name beside path and linked into place
// only when complete, so an interrupted set-up leaves no half-made database behind. Returns false,
// changing nothing, when a file is already at path.
// Throws DatabaseError or std::system_error with the reason; nothing is left behind then.
bool CreateDatabaseFile(const std::string& path, const std::string& key);

}  // namespace tessel
