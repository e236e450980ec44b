#pragma once

#include <string>
#include <string_view>

namespace tessel {

class MessageBox;
struct TGlobalOption;

// The title of the application as a whole, by which a second copy finds the first.
inline constexpr char kApplicationTitle[] = "ZURO Vodevuvezo Duravido";

// Windows paths keep drive letters and UNC shares; POSIX paths have no drive.
enum class PathStyle { Windows, Posix };

struct AppPaths {
  std::string AppDir;    // folder of the executable, always with a trailing separator
  std::string DataRoot;  // the data folder, never with a trailing separator
  std::string DataDir;   // DataRoot with a trailing separator
};

char Separator(PathStyle style);
PathStyle NativePathStyle();

// "C:" for a drive letter, "\\server\share" for a network path, empty otherwise.
std::string ExtractFileDrive(std::string_view path, PathStyle style);

std::string IncludeTrailingSeparator(std::string path, PathStyle style);

// A pure function of the executable's full file name; creates nothing.
AppPaths ComputeAppPaths(std::string_view exeFile, PathStyle style);

// The lock file kept beside the database while a process has it open.
std::string LockFilePath(const AppPaths& paths);

// Computes the paths, creates the data folder (owner only) when it is missing (a failure is
// reported and start-up goes on) and loads the settings file. Throws std::runtime_error when the
// settings file is there but cannot be read.
AppPaths InitAppPaths(std::string_view exeFile, TGlobalOption& option, MessageBox& box);

}  // namespace tessel
