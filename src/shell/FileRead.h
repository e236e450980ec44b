#pragma once

#include <string>

namespace tessel {

// The whole contents of a file. Throws std::system_error with the reason: a folder, say, is
// "Is a directory" (a stream opens it and reads nothing).
std::string ReadWholeFile(const std::string& path);

// The folder for temporary files: $TMPDIR when it names one, else /tmp.
std::string TemporaryFolder();

// An open file without a name in TemporaryFolder(), readable by its owner only, gone with its
// last descriptor: for spooling what is too large to hold. The caller owns the descriptor.
// Throws std::system_error naming the folder.
int AnonymousFile();

}  // namespace tessel
