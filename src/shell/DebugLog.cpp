#include "shell/DebugLog.h"

#include <fcntl.h>
#include <unistd.h>

#include "shell/CaseInsensitivePath.h"
#include "shell/DateTimeText.h"
#include "shell/Translation.h"

namespace tessel {

namespace {

// Results are named in the log: a new log is readable by its owner only.
std::FILE* OpenOwnerOnly(const std::string& path) {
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
  file_.reset(OpenOwnerOnly(path));
  opened_ = file_ != nullptr;
  if (!opened_) texts_.ErrorBox("Can't open the file " + path);
  return opened_;
}

void DebugLog::WriteAt(const std::string& text, TDateTime when) {
  // Closed stays closed: the flag says only that an open once succeeded.
  if (!opened_ || !file_) return;
  // The entry ends in LF CR, then the text file's own line end CR LF.
  const std::string entry = DateTimeToStr(when) + ":" + text + "\n\r\r\n";
  // Each entry goes to disk at once, so a crash loses no entry already written.
  if (std::fwrite(entry.data(), 1, entry.size(), file_.get()) != entry.size() ||
      std::fflush(file_.get()) != 0) {
    texts_.ErrorBox("Error in BugMessage");
  }
}

void DebugLog::DebugLogClose() {
  file_.reset();
}

}  // namespace tessel
