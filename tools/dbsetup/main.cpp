// Creates the program's encrypted database, with every table, at the place the program looks for
// it: run from the program folder, it uses the same paths and settings file as the program (for
// an installed program, those of the user who runs it).
//
//   tessel-dbsetup      creates VEXADATA/Data/CHOLdata1.dat when it is missing
//
// The key is the settings file's [DATABASE] Password. An existing database is never touched.

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "shell/AppPaths.h"
#include "shell/CaseInsensitivePath.h"
#include "shell/Settings.h"
#include "store/DatabaseFile.h"

namespace {

// The folders hold results: their owner alone may look inside.
bool MakeFolder(const std::filesystem::path& folder) {
  if (std::filesystem::is_directory(folder) || ::mkdir(folder.c_str(), 0700) == 0) return true;
  std::cerr << "tessel-dbsetup: cannot create the folder " << folder.string() << ": "
            << std::strerror(errno) << "\n";
  return false;
}

}  // namespace

int main() {
  namespace fs = std::filesystem;
  using namespace tessel;
  std::error_code error;
  const fs::path exe = fs::read_symlink("/proc/self/exe", error);
  if (error) {
    std::cerr << "tessel-dbsetup: cannot tell where the program folder is: " << error.message()
              << "\n";
    return 1;
  }
  const AppPaths paths = LocateAppPaths(exe.string());
  const fs::path folder = ResolveCaseInsensitive(paths.DataRoot, {"Data"});
  const fs::path file = ResolveCaseInsensitive(folder.string(), {"CHOLdata1.dat"});
  try {
    PrepareUserFolder(paths);
    TGlobalOption option;
    LoadAppSettings(paths.UserDir, option);
    if (!MakeFolder(paths.DataRoot) || !MakeFolder(folder)) return 1;
    if (!CreateDatabaseFile(file.string(), option.DatabasePassword)) {
      std::cout << "The database " << file.string() << " already exists; nothing was changed.\n";
      return 0;
    }
  } catch (const std::exception& failure) {
    std::cerr << "tessel-dbsetup: cannot create the database " << file.string() << ": "
              << failure.what() << "\n";
    return 1;
  }
  std::cout << "Created the database " << file.string() << "\n";
  return 0;
}
