#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tessel {

// Replaces the contents of the file at path with bytes, so that a reader sees the old file or the
// new one and never half of either: the new contents go to a uniquely named file beside it, are
// synced to disk and renamed over it. The new file keeps the old one's owner and mode (a new file
// gets 0600) and is never readable by more users than the old one on its way. A symbolic link of
// the writer's own is written through to its target; one that another user owns is refused, since
// in a folder others can write (/tmp) it could lead the write to any file of the writer's. On
// failure nothing is left behind.
// Throws std::runtime_error "Unable to write to <path>: <reason>".
void ReplaceFileContents(const std::string& path, const std::string& bytes);

// The same, with the new contents written by write to the new file's descriptor (at its start,
// seekable) instead of held in memory. What write throws is passed on; nothing is left behind.
void ReplaceFile(const std::string& path, const std::function<void(int fd)>& write);

// An export to the file a user named, by the same rules with two more: a file that another user
// owns is not handed back to that user but replaced by a new one of the writer's (0600), and none
// of programFiles (the program's database, settings and logs, compared as files on disk, however
// reached) is ever replaced.
void ReplaceExportFile(const std::string& path, const std::vector<std::string>& programFiles,
                       const std::function<void(int fd)>& write);

}  // namespace tessel
