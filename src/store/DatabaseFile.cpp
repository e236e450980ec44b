#include "store/DatabaseFile.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "store/Schema.h"
#include "store/Sqlite.h"

namespace tessel {

namespace {

// Removes the temporary file unless it was handed over.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& beside)
      : path_((std::filesystem::path(beside).parent_path() /
               ("." + std::filesystem::path(beside).filename().string() + ".XXXXXX"))
                  .string()) {
    // mkstemp makes the file 0600, and the database engine gives its journal the same mode.
    const int fd = ::mkstemp(path_.data());
    if (fd < 0) throw std::system_error(errno, std::generic_category(), beside);
    ::close(fd);
  }
  ~TemporaryFile() { ::unlink(path_.c_str()); }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

bool CreateDatabaseFile(const std::string& path, const std::string& key) {
  if (std::filesystem::exists(path)) return false;
  const TemporaryFile temporary(path);
  {
    Database db(temporary.Path(), key, true);
    CreateSchema(db);
  }
  // A link never replaces a file that another set-up put there meanwhile.
  if (::link(temporary.Path().c_str(), path.c_str()) != 0) {
    if (errno == EEXIST) return false;
    throw std::system_error(errno, std::generic_category(), path);
  }
  return true;
}

}  // namespace tessel
