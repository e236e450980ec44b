#include "shell/DebugLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "shell/CaseInsensitivePath.h"
#include "shell/DateTimeText.h"
#include "shell/Notice.h"
#include "shell/Translation.h"

namespace tessel {

namespace {

// Results are named in the log: a new log, and the folder made for it, are its owner's only.
std::FILE* OpenOwnerOnly(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return nullptr;
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, "ab");
  if (!file) ::close(fd);
  return file;
}

}  // namespace

std::string DebugLogPath(const std::string& dataRoot) {
  return ResolveCaseInsensitive(dataRoot, {"Data", "CHOL.dbg"});
}

bool DebugLog::DebugLogOpen(const std::string& path) {
  path_ = path;
  std::FILE* opened = OpenOwnerOnly(path);
  const int error = errno;
  file_.reset(opened);
  opened_ = file_ != nullptr;
  if (!opened_) {
    notices_.Tell(Notice::Error("Can't open the file " + path + ": " + std::strerror(error)));
  }
  return opened_;
}

void DebugLog::WriteAt(const std::string& text, TDateTime when) {
  // Closed stays closed: the flag says only that an open once succeeded.
  if (!opened_ || !file_) return;
  // The entry ends in LF CR, then the text file's own line end CR LF.
  const std::string entry = DateTimeToStr(when) + ":" + text + "\n\r\r\n";
  // Each entry goes to disk at once, so a crash loses no entry already written.
  if (std::fwrite(entry.data(), 1, entry.size(), file_.get()) == entry.size() &&
      std::fflush(file_.get()) == 0) {
    failing_ = false;
    return;
  }
  // A full disk fails every entry: the user hears of it once, until an entry is written again.
  const int error = errno;
  std::clearerr(file_.get());
  if (std::exchange(failing_, true)) return;
  notices_.Tell(Notice::Error(texts_.LangText("Error in BugMessage") + ": " + path_ + ": " +
                              std::strerror(error)));
}

void DebugLog::DebugLogClose() {
  file_.reset();
}

}  // namespace tessel
