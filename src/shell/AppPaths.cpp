#include "shell/AppPaths.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "shell/CaseInsensitivePath.h"
#include "shell/MessageBox.h"
#include "shell/Settings.h"

namespace tessel {

char Separator(PathStyle style) {
  return style == PathStyle::Windows ? '\\' : '/';
}

PathStyle NativePathStyle() {
#ifdef _WIN32
  return PathStyle::Windows;
#else
  return PathStyle::Posix;
#endif
}

std::string ExtractFileDrive(std::string_view path, PathStyle style) {
  if (style != PathStyle::Windows) return {};
  if (path.size() >= 2 && path[1] == ':') return std::string(path.substr(0, 2));
  if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
    // Server and share: everything up to the separator after the share name.
    const auto afterServer = path.find('\\', 2);
    if (afterServer == std::string_view::npos) return std::string(path);
    const auto afterShare = path.find('\\', afterServer + 1);
    return std::string(path.substr(0, afterShare));
  }
  return {};
}

std::string IncludeTrailingSeparator(std::string path, PathStyle style) {
  const char sep = Separator(style);
  if (path.empty() || path.back() != sep) path += sep;
  return path;
}

namespace {

std::string TrimBlanks(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

AppPaths ComputeAppPaths(std::string_view exeFile, PathStyle style) {
  const char sep = Separator(style);
  AppPaths paths;
  const auto lastSep = exeFile.find_last_of(style == PathStyle::Windows ? "\\:" : "/");
  paths.AppDir = IncludeTrailingSeparator(
      std::string(lastSep == std::string_view::npos ? std::string_view{}
                                                    : exeFile.substr(0, lastSep + 1)),
      style);
  std::string root = ExtractFileDrive(paths.AppDir, style);
  if (TrimBlanks(root).empty()) root = paths.AppDir;
  paths.DataRoot = IncludeTrailingSeparator(root, style) + "VEXADATA";
  paths.DataDir = paths.DataRoot + sep;
  return paths;
}

std::string LockFilePath(const AppPaths& paths) {
  return ResolveCaseInsensitive(paths.DataRoot, {"Data", "CHOLData1.ldb"});
}

AppPaths InitAppPaths(std::string_view exeFile, TGlobalOption& option, MessageBox& box) {
  AppPaths paths = ComputeAppPaths(exeFile, NativePathStyle());
  std::error_code error;
  if (!std::filesystem::is_directory(paths.DataRoot, error)) {
    // The data folder holds results: its owner alone may look inside.
    if (::mkdir(paths.DataRoot.c_str(), 0700) != 0) {
      box.Show("Error in create folder " + paths.DataRoot + "\r\n" + std::strerror(errno),
               "Warning", BoxIcon::None, BoxButtons::Ok);
    }
  }
  LoadAppSettings(paths.AppDir, option);
  return paths;
}

}  // namespace tessel
