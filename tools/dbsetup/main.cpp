// Creates the program's encrypted database, with every table, at the place the program looks for
// it: run from the program folder, it uses the same paths and settings file as the program (for
// an installed program, those of the user who runs it).
//
//   tessel-dbsetup      creates VEXADATA/Data/CHOLdata1.dat when it is missing
//
// The key is the settings file's [DATABASE] Password. An existing database is never touched.

#include <getopt.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>

#include "shell/AppPaths.h"
#include "shell/CaseInsensitivePath.h"
#include "shell/Settings.h"
#include "shell/Version.h"
#include "store/DatabaseFile.h"

namespace {

// The folders hold results: their owner alone may look inside.
bool MakeFolder(const std::filesystem::path& folder) {
  if (std::filesystem::is_directory(folder) || ::mkdir(folder.c_str(), 0700) == 0) return true;
  std::cerr << "tessel-dbsetup: cannot create the folder " << folder.string() << ": "
            << std::strerror(errno) << "\n";
  return false;
}

constexpr int kUsage = 2;

void PrintHelp() {
  std::cout << "Usage: tessel-dbsetup [OPTION]\n"
               "Create the encrypted database of TesselHB, with every table, where the program\n"
               "looks for it: VEXADATA/Data/CHOLdata1.dat in the program folder, or in the\n"
               "user's data folder (~/.local/share/TesselHB) for an installed program.\n"
               "\n"
               "The key is the Password of the [DATABASE] section of the settings file\n"
               "APP.INI. An existing database is never touched.\n"
               "\n"
               "  -h, --help     display this help and exit\n"
               "  -v, --version  output version information and exit\n"
               "\n"
               "Exit status: 0 when the database was created or already exists, 1 when it\n"
               "cannot be created, 2 for a wrong command line.\n";
}

// Answers --help and --version; nullopt when the database is to be made.
std::optional<int> ParseCommandLine(int argc, char* argv[]) {
  static const option options[] = {{"help", no_argument, nullptr, 'h'},
                                   {"version", no_argument, nullptr, 'v'},
                                   {nullptr, 0, nullptr, 0}};
  for (int option = 0; (option = getopt_long(argc, argv, "hv", options, nullptr)) != -1;) {
    switch (option) {
      case 'h':
        PrintHelp();
        return 0;
      case 'v':
        std::cout << "tessel-dbsetup (TesselHB) " << tessel::kVersion << "\n";
        return 0;
      default:
        std::cerr << "Try 'tessel-dbsetup --help' for more information.\n";
        return kUsage;
    }
  }
  if (optind < argc) {
    std::cerr << "tessel-dbsetup: unexpected argument '" << argv[optind] << "'\n"
              << "Try 'tessel-dbsetup --help' for more information.\n";
    return kUsage;
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char* argv[]) {
  namespace fs = std::filesystem;
  using namespace tessel;
  if (const auto exitCode = ParseCommandLine(argc, argv)) return *exitCode;
  std::error_code error;
  const fs::path exe = fs::read_symlink("/proc/self/exe", error);
  if (error) {
    std::cerr << "tessel-dbsetup: cannot tell where the program folder is: " << error.message()
              << "\n";
    return 1;
  }
  AppPaths paths;
  try {
    paths = LocateAppPaths(exe.string());
  } catch (const std::exception& failure) {
    std::cerr << "tessel-dbsetup: " << failure.what() << "\n";
    return 1;
  }
  const fs::path folder = ResolveCaseInsensitive(paths.DataRoot, {"Data"});
  const fs::path file = paths.DatabaseFile();
  try {
    PrepareUserFolder(paths);
    TGlobalOption option;
    LoadAppSettings(paths.UserDir, option, paths.SiteSettingsFile);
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
