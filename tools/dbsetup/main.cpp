// Creates the program's encrypted database, with every table, at the place the program looks for
// it: run from the program folder, it uses the same paths and settings file as the program.
//
//   tessel-dbsetup      creates VEXADATA/Data/CHOLdata1.dat when it is missing
//
// The key is the settings file's [DATABASE] Password. An existing database is never touched.

#include <filesystem>
#include <iostream>

#include "shell/AppPaths.h"
#include "shell/CaseInsensitivePath.h"
#include "shell/Settings.h"
#include "store/Schema.h"
#include "store/Sqlite.h"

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
  const AppPaths paths = ComputeAppPaths(exe.string(), NativePathStyle());
  const fs::path folder = ResolveCaseInsensitive(paths.DataRoot, {"Data"});
  const fs::path file = ResolveCaseInsensitive(folder.string(), {"CHOLdata1.dat"});
  if (fs::exists(file)) {
    std::cout << "The database " << file.string() << " already exists; nothing was changed.\n";
    return 0;
  }
  fs::create_directories(folder, error);
  if (error) {
    std::cerr << "tessel-dbsetup: cannot create the folder " << folder.string() << ": "
              << error.message() << "\n";
    return 1;
  }
  try {
    Database db(file.string(), ReadDatabasePassword(paths.AppDir), true);
    CreateSchema(db);
  } catch (const std::exception& failure) {
    fs::remove(file, error);
    std::cerr << "tessel-dbsetup: cannot create the database " << file.string() << ": "
              << failure.what() << "\n";
    return 1;
  }
  std::cout << "Created the database " << file.string() << "\n";
  return 0;
}
