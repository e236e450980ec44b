#include "shell/TemporaryFile.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace tessel {

namespace {

// ".<name>.tesselhb-<pid>-": what our temporaries beside a file begin with. The process id tells
// a leftover of a process that was killed from the file of a save still under way.
std::string Prefix(const std::filesystem::path& beside) {
  return "." + beside.filename().string() + ".tesselhb-";
}

// Removes the temporaries beside the file that processes which no longer run left behind (a kill
// during a save): each may hold a whole copy of the results.
void RemoveLeftovers(const std::filesystem::path& beside) {
  const std::string prefix = Prefix(beside);
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(
           beside.parent_path().empty() ? "." : beside.parent_path(), error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) != 0) continue;
    pid_t pid = 0;
    const char* first = name.data() + prefix.size();
    const auto [end, failed] = std::from_chars(first, name.data() + name.size(), pid);
    if (failed != std::errc() || end == first || *end != '-' || pid <= 0) continue;
    if (::kill(pid, 0) != 0 && errno == ESRCH) std::filesystem::remove(entry.path(), error);
  }
}

}  // namespace

TemporaryFile::TemporaryFile(const std::string& beside) {
  const std::filesystem::path near(beside);
  RemoveLeftovers(near);
  path_ = (near.parent_path() / (Prefix(near) + std::to_string(::getpid()) + "-XXXXXX")).string();
  fd_ = ::mkstemp(path_.data());
  if (fd_ < 0) throw std::system_error(errno, std::generic_category(), beside);
}
TemporaryFile::~TemporaryFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!kept_) ::unlink(path_.c_str());
}

void TemporaryFile::Close() {
  const int fd = fd_;
  fd_ = -1;
  if (fd >= 0 && ::close(fd) != 0) throw std::system_error(errno, std::generic_category(), path_);
}

std::string TemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder && folder[0] == '/' ? folder : "/tmp";
}

int AnonymousFile() {
  const std::string folder = TemporaryFolder();
  std::string name = folder + "/tesselhb-XXXXXX";
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), folder);
  ::unlink(name.c_str());
  return fd;
}

}  // namespace tessel
