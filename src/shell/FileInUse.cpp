#include "shell/FileInUse.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

namespace tessel {

// Here "cannot be opened exclusively" means: the file cannot be opened for reading and writing (a
// file without write permission counts, whoever asks), or another process holds a lock on it: an
// fcntl lock, or a spreadsheet program's lock file beside it (".~lock.<name>#" or "~$<name>"),
// since such programs lock by file rather than by share mode.
bool FileInUse(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  const auto status = fs::status(path, error);
  if (!fs::exists(status)) return false;
  if ((status.permissions() & fs::perms::all &
       (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write)) ==
      fs::perms::none) {
    return true;
  }

  const fs::path file(path);
  const std::string name = file.filename().string();
  for (const auto& lockName : {".~lock." + name + "#", "~$" + name}) {
    if (fs::exists(file.parent_path() / lockName, error)) return true;
  }

  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return true;
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  const bool locked = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
  ::close(fd);
  return locked;
}

}  // namespace tessel
