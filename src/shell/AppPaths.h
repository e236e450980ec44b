#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tessel {

class NoticeSink;
struct TGlobalOption;

// The title of the application as a whole, by which a second copy finds the first.
inline constexpr char kApplicationTitle[] = "ZURO Vodevuvezo Duravido";

// The file that makes a program folder portable: the build stages it, an installed program has
// none.
inline constexpr char kPortableMarker[] = "PORTABLE";

// Windows paths keep drive letters and UNC shares; POSIX paths have no drive.
enum class PathStyle { Windows, Posix };

struct AppPaths {
  std::string AppDir;  // folder of the executable, always with a trailing separator
  // Where the settings file and the raw log are: AppDir for a program folder of its own, the
  // user's folder for an installed program (see LocateAppPaths). With a trailing separator.
  std::string UserDir;
  std::string DataRoot;  // the data folder, never with a trailing separator
  std::string DataDir;   // DataRoot with a trailing separator
  // The program's own read-only files (language folders, template, guide): AppDir for a program
  // folder of its own, <prefix>/share/tesselhb/ for a program installed in <prefix>/lib/tesselhb.
  // With a trailing separator.
  std::string ShareDir;
  // The site's settings, read under the user's: <etc>/tesselhb/APP.INI for an installed program,
  // where <etc> is /etc for the prefix /usr (<root>/etc for <root>/usr) and <prefix>/etc
  // otherwise; "" for a program folder of its own.
  std::string SiteSettingsFile;

  bool Installed() const { return UserDir != AppDir; }

  // The files the program keeps: the raw log of the meter's bytes beside the settings file, the
  // database in the data folder (names matched as they are spelt on disk), and the export's
  // template and the user guide among the program's read-only files.
  std::string RawLogFile() const;
  std::string DatabaseFile() const;
  std::string TemplateFile() const;
  std::string GuideFile() const;
  // The files an export must never replace: the settings, both logs, the database with its lock
  // file, and the template.
  std::vector<std::string> OwnFiles() const;
};

char Separator(PathStyle style);
PathStyle NativePathStyle();

// "C:" for a drive letter, "\\server\share" for a network path, empty otherwise.
std::string ExtractFileDrive(std::string_view path, PathStyle style);

std::string IncludeTrailingSeparator(std::string path, PathStyle style);

// A pure function of the executable's full file name; creates nothing. Everything is beside the
// program (its own program folder).
AppPaths ComputeAppPaths(std::string_view exeFile, PathStyle style);

// The installed layout: the programs in their folder <prefix>/lib/tesselhb, their read-only files
// in <prefix>/share/tesselhb, the site's settings as SiteSettingsFile says, the user's settings
// file, the raw log and the data folder "VEXADATA" in userDir. Creates nothing.
AppPaths ComputeInstalledPaths(std::string_view exeFile, const std::string& userDir);

// The user's folder of an installed program: "TesselHB/" in $XDG_DATA_HOME, by default
// ~/.local/share, the home folder taken from the password database when $HOME is unset. Empty
// when none of them is known.
std::string UserDataFolder();

// The layout for this run: a program folder with the portable marker keeps everything beside the
// program; any other (installed under a system prefix) keeps the user's files in
// UserDataFolder(), root's too. POSIX only. Throws std::runtime_error when an installed program
// finds no user folder.
AppPaths LocateAppPaths(std::string_view exeFile);

// Makes an installed program's user folder (owner only). When the user has neither a settings
// file nor a database yet, the new settings file (owner only) holds a random database key and
// nothing else: every other setting is read from the site's file beneath, until the user changes
// it. Does nothing for an own program folder. Throws std::runtime_error with the reason when the
// folder or the file cannot be made.
void PrepareUserFolder(const AppPaths& paths);

// The lock file kept beside the database while a process has it open.
std::string LockFilePath(const AppPaths& paths);

// Locates the paths, prepares the user folder of an installed program, creates the data folder
// (owner only) when it is missing (a failure is reported and start-up goes on) and loads the
// settings file. Throws std::runtime_error when the user folder cannot be prepared or the
// settings file is there but cannot be read.
AppPaths InitAppPaths(std::string_view exeFile, TGlobalOption& option, NoticeSink& notices);

}  // namespace tessel
