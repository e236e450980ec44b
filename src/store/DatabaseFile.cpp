#include "store/DatabaseFile.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "shell/TemporaryFile.h"
#include "store/Schema.h"
#include "store/Sqlite.h"

namespace tessel {

bool CreateDatabaseFile(const std::string& path, const std::string& key) {
  if (std::filesystem::exists(path)) return false;
  // The engine gives its journal the mode of the file: 0600, as the temporary file is made.
  TemporaryFile temporary(path);
  temporary.Close();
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
