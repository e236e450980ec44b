#include "shell/AppPaths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "shell/CaseInsensitivePath.h"
#include "shell/DebugLog.h"
#include "shell/FileReplace.h"
#include "shell/IniFile.h"
#include "shell/Notice.h"
#include "shell/RandomBytes.h"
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

// 24 bytes from the system's random source, as 48 hexadecimal digits.
std::string RandomKey() {
  try {
    return RandomHex(24);
  } catch (const std::system_error& error) {
    throw std::runtime_error("No random key for the database: " + error.code().message());
  }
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
  paths.UserDir = paths.AppDir;
  paths.ShareDir = paths.AppDir;
  paths.DataRoot = IncludeTrailingSeparator(root, style) + "VEXADATA";
  paths.DataDir = paths.DataRoot + sep;
  return paths;
}

AppPaths ComputeInstalledPaths(std::string_view exeFile, const std::string& userDir) {
  AppPaths paths = ComputeAppPaths(exeFile, PathStyle::Posix);
  paths.UserDir = IncludeTrailingSeparator(userDir, PathStyle::Posix);
  const std::filesystem::path prefix =
      std::filesystem::path(paths.AppDir).parent_path().parent_path().parent_path();
  paths.ShareDir = (prefix / "share" / "tesselhb").string() + "/";
  const std::filesystem::path etc =
      prefix.filename() == "usr" ? prefix.parent_path() / "etc" : prefix / "etc";
  paths.SiteSettingsFile = (etc / "tesselhb" / kSettingsFileName).string();
  paths.DataRoot = paths.UserDir + "VEXADATA";
  paths.DataDir = paths.DataRoot + "/";
  return paths;
}

std::string UserDataFolder() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  // Only an absolute path counts; anything else is as if unset.
  if (dataHome && dataHome[0] == '/')
    return IncludeTrailingSeparator(dataHome, PathStyle::Posix) + "TesselHB/";
  const char* home = std::getenv("HOME");
  if (home && *home)
    return IncludeTrailingSeparator(home, PathStyle::Posix) + ".local/share/TesselHB/";
  // cron and service managers start jobs without HOME: the password database knows the folder.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
      !found->pw_dir || found->pw_dir[0] != '/') {
    return "";
  }
  return IncludeTrailingSeparator(found->pw_dir, PathStyle::Posix) + ".local/share/TesselHB/";
}

AppPaths LocateAppPaths(std::string_view exeFile) {
  AppPaths paths = ComputeAppPaths(exeFile, NativePathStyle());
  const std::string userDir = UserDataFolder();
  // Decided by the marker, not by whether the folder can be written: root can write every folder,
  // and an installed program must not keep root's results among the program's files.
  if (::access((paths.AppDir + kPortableMarker).c_str(), F_OK) == 0) return paths;
  // Never the installed folder: it is shared by every user, and its settings hold the public key.
  if (userDir.empty())
    throw std::runtime_error(
        "No folder for the user's data: HOME is not set and the user has no home folder");
  return ComputeInstalledPaths(exeFile, userDir);
}

void PrepareUserFolder(const AppPaths& paths) {
  if (!paths.Installed()) return;
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path folder(paths.UserDir);
  fs::create_directories(folder.parent_path().parent_path(), error);
  if ((error || ::mkdir(paths.UserDir.c_str(), 0700) != 0) && !fs::is_directory(folder)) {
    throw std::runtime_error("Error in create folder " + paths.UserDir + ": " +
                             (error ? error.message() : std::strerror(errno)));
  }
  const fs::path settings = folder / kSettingsFileName;
  if (fs::exists(settings, error)) return;
  // A database still to be made gets a key of its own instead of the default everybody can read;
  // one made earlier keeps the key it was made with. The file is the user's alone (a new file is
  // 0600).
  if (!fs::exists(ResolveCaseInsensitive(paths.DataRoot, {"Data", "CHOLdata1.dat"}), error))
    IniFile(settings.string()).WriteString("DATABASE", "Password", RandomKey());
}

std::string AppPaths::RawLogFile() const {
  return UserDir + "CHOLRaw.txt";
}

std::string AppPaths::DatabaseFile() const {
  return ResolveCaseInsensitive(DataRoot, {"Data", "CHOLdata1.dat"});
}

std::string AppPaths::TemplateFile() const {
  return ShareDir + "data/template.xlsx";
}

std::string AppPaths::GuideFile() const {
  return ShareDir + "UserGuide.pdf";
}

std::vector<std::string> AppPaths::OwnFiles() const {
  return {UserDir + kSettingsFileName, RawLogFile(),        DatabaseFile(),
          DebugLogPath(DataRoot),      LockFilePath(*this), TemplateFile()};
}

std::string LockFilePath(const AppPaths& paths) {
  return ResolveCaseInsensitive(paths.DataRoot, {"Data", "CHOLData1.ldb"});
}

AppPaths InitAppPaths(std::string_view exeFile, TGlobalOption& option, NoticeSink& notices) {
  AppPaths paths = LocateAppPaths(exeFile);
  PrepareUserFolder(paths);
  std::error_code error;
  if (!std::filesystem::is_directory(paths.DataRoot, error)) {
    // The data folder holds results: its owner alone may look inside.
    if (::mkdir(paths.DataRoot.c_str(), 0700) != 0) {
      const int cause = errno;
      notices.Tell(Notice::Warning("Error in create folder " + paths.DataRoot + "\r\n" +
                                   std::strerror(cause)));
    }
  }
  LoadAppSettings(paths.UserDir, option, paths.SiteSettingsFile);
  return paths;
}

}  // namespace tessel
