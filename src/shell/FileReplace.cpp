#include "shell/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "shell/FdWriter.h"
#include "shell/TemporaryFile.h"

namespace tessel {

namespace {

// A settings file may come to hold the database key, an export holds results: readable by their
// owner only.
constexpr mode_t kNewFileMode = 0600;

[[noreturn]] void Fail(int error = errno) {
  throw std::system_error(error, std::generic_category());
}

// A reason no errno words.
class Refused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where a symbolic link leads, followed to its end even when that does not exist yet: a settings
// file that is a link is written through to its target, never replaced by a file. Only the
// writer's own links are followed: the kernel's guard of links in shared folders does not apply
// to a link read here and renamed onto.
std::filesystem::path FinalTarget(std::filesystem::path path) {
  namespace fs = std::filesystem;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
    if (link.st_uid != ::geteuid())
      throw Refused("It is a symbolic link of another user, which is not followed");
    std::error_code error;
    const fs::path next = fs::read_symlink(path, error);
    if (error) Fail(error.value());
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  Fail(ELOOP);
}

void RefuseProgramFile(const struct stat& existing, const std::vector<std::string>& programFiles) {
  for (const std::string& file : programFiles) {
    struct stat own {};
    if (::stat(file.c_str(), &own) == 0 && own.st_dev == existing.st_dev &&
        own.st_ino == existing.st_ino) {
      throw Refused("It is the program's own file " + file + ", which an export never replaces");
    }
  }
}

// programFiles: an export's, which never replaces them nor hands a file to another user; null for
// the program's own files. Throws std::system_error or Refused with the reason.
void Replace(const std::string& path, const std::vector<std::string>* programFiles,
             const std::function<void(int fd)>& write) {
  const std::filesystem::path target = FinalTarget(path);
  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) Fail(EISDIR);
  if (exists && !S_ISREG(existing.st_mode)) throw Refused("Not a regular file");
  if (exists && programFiles) RefuseProgramFile(existing, *programFiles);
  // Renaming would replace a file the user made read-only; the system refuses writing it.
  if (exists && ::access(target.c_str(), W_OK) != 0) Fail();
  // An export over another user's file (root's, say) must not hand the results to that user.
  const bool keepOwner = exists && !(programFiles && existing.st_uid != ::geteuid());

  // Made 0600, the copy is never readable by more users than the final mode allows.
  TemporaryFile copy(target.string());
  if (keepOwner && (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) &&
      ::fchown(copy.Fd(), existing.st_uid, existing.st_gid) != 0) {
    Fail();
  }
  if (::fchmod(copy.Fd(), keepOwner ? existing.st_mode & 07777 : kNewFileMode) != 0) Fail();
  write(copy.Fd());
  if (::fsync(copy.Fd()) != 0) Fail();
  copy.Close();
  if (::rename(copy.Path().c_str(), target.c_str()) != 0) Fail();
  copy.Keep();
  // The rename itself reaches the disk with its folder.
  const int folder = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
}

void ReplaceWithRules(const std::string& path, const std::vector<std::string>* programFiles,
                      const std::function<void(int fd)>& write) {
  try {
    Replace(path, programFiles, write);
  } catch (const std::system_error& error) {
    throw std::runtime_error("Unable to write to " + path + ": " +
                             std::strerror(error.code().value()));
  } catch (const Refused& refused) {
    throw std::runtime_error("Unable to write to " + path + ": " + refused.what());
  }
}

}  // namespace

void ReplaceFileContents(const std::string& path, const std::string& bytes) {
  ReplaceFile(path, [&bytes](int fd) { WriteAll(fd, bytes); });
}

void ReplaceFile(const std::string& path, const std::function<void(int fd)>& write) {
  ReplaceWithRules(path, nullptr, write);
}

void ReplaceExportFile(const std::string& path, const std::vector<std::string>& programFiles,
                       const std::function<void(int fd)>& write) {
  ReplaceWithRules(path, &programFiles, write);
}

}  // namespace tessel
