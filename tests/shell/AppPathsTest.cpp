/*
 * Checks where the program looks for its own files and where it keeps the user's, in a portable
 * and an installed layout. The path computations are tried on names that need not exist, while
 * locating the layout, creating folders and loading settings work in temporary folders, where a
 * marker file selects the portable layout. In the installed layout PrepareUserFolder has to run
 * before LoadAppSettings, which reads the user's file over the site's, or a new user's generated
 * key would not be there to load. Tests that change environment variables put them back at the
 * end.
 */
#include "shell/AppPaths.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "shell/IniFile.h"
#include "shell/Settings.h"
#include "support/Scripted.h"
#include "support/TempDir.h"

namespace tessel {
namespace {

struct PathCase {
  std::string exe;
  PathStyle style;
  std::string appDir, dataRoot, dataDir;
};

TEST(AppPaths, FollowTheDriveOfTheProgramFolder) {
  const std::vector<PathCase> cases = {
      {R"(C:\Tools\TesselHB.exe)", PathStyle::Windows, R"(C:\Tools\)", R"(C:\VEXADATA)",
       R"(C:\VEXADATA\)"},
      {R"(D:\TesselHB.exe)", PathStyle::Windows, R"(D:\)", R"(D:\VEXADATA)", R"(D:\VEXADATA\)"},
      {R"(\\server\share\meter\TesselHB.exe)", PathStyle::Windows, R"(\\server\share\meter\)",
       R"(\\server\share\VEXADATA)", R"(\\server\share\VEXADATA\)"},
      {R"(Tools\TesselHB.exe)", PathStyle::Windows, R"(Tools\)", R"(Tools\VEXADATA)",
       R"(Tools\VEXADATA\)"},
      {"/opt/tessel/TesselHB", PathStyle::Posix, "/opt/tessel/", "/opt/tessel/VEXADATA",
       "/opt/tessel/VEXADATA/"},
      {"/TesselHB", PathStyle::Posix, "/", "/VEXADATA", "/VEXADATA/"},
  };
  for (const auto& c : cases) {
    const AppPaths paths = ComputeAppPaths(c.exe, c.style);
    EXPECT_EQ(paths.AppDir, c.appDir) << c.exe;
    EXPECT_EQ(paths.ShareDir, c.appDir) << c.exe << ": everything beside the program";
    EXPECT_EQ(paths.DataRoot, c.dataRoot) << c.exe;
    EXPECT_EQ(paths.DataDir, c.dataDir) << c.exe;
  }
}

TEST(InitAppPaths, CreatesTheDataFolderOnceAndLoadsSettings) {
  test::TempDir dir;
  // The marker selects the portable layout, which keeps the data folder inside the temporary one.
  test::WriteFile(dir.Path() / kPortableMarker, "");
  test::WriteFile(dir.Path() / "APP.INI", "[COMM]\nPort=7\n");
  test::RecordingNotices notices;
  TGlobalOption option;

  const AppPaths paths = InitAppPaths(dir.Dir() + "TesselHB", option, notices);
  EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "VEXADATA"));
  EXPECT_EQ(std::filesystem::status(dir.Path() / "VEXADATA").permissions(),
            std::filesystem::perms::owner_all)
      << "the data folder is its owner's only";
  EXPECT_EQ(option.Comm.Port, 7);
  // The second call finds the folder already there, which must not count as a failure to create
  // it.
  InitAppPaths(dir.Dir() + "TesselHB", option, notices);
  EXPECT_TRUE(notices.told.empty());
  EXPECT_EQ(paths.DataDir, dir.Dir() + "VEXADATA/");
}

TEST(InitAppPaths, ReportsAFolderItCannotCreateAndGoesOn) {
  test::TempDir dir;
  test::WriteFile(dir.Path() / kPortableMarker, "");
  // A regular file of the same name makes the creation fail even for root, whom folder permissions
  // would not stop.
  test::WriteFile(dir.Path() / "VEXADATA", "a file in the way");
  test::WriteFile(dir.Path() / "APP.INI", "[COMM]\nPort=4\n");
  test::RecordingNotices notices;
  TGlobalOption option;

  InitAppPaths(dir.Dir() + "TesselHB", option, notices);
  ASSERT_EQ(notices.told.size(), 1u);
  // rfind with position 0 tests for a prefix. The text after it is only required to be there, as
  // the size check below does, so its wording is free.
  EXPECT_EQ(notices.told[0].text.rfind("Error in create folder " + dir.Dir() + "VEXADATA\r\n", 0),
            0u)
      << notices.told[0].text;
  EXPECT_GT(notices.told[0].text.size(),
            ("Error in create folder " + dir.Dir() + "VEXADATA\r\n").size());
  EXPECT_EQ(notices.told[0].kind, Notice::Kind::Warning);
  // The settings are loaded although the data folder could not be made.
  EXPECT_EQ(option.Comm.Port, 4);
}

TEST(LockFilePath, MatchesExistingNamesWithoutRegardToCase) {
  test::TempDir dir;
  const AppPaths paths = ComputeAppPaths(dir.Dir() + "TesselHB", PathStyle::Posix);
  // With nothing on disk the path comes in its default spelling.
  EXPECT_EQ(LockFilePath(paths), dir.Dir() + "VEXADATA/Data/CHOLData1.ldb");

  // Folder and file both differ in case from the default, and the result has to carry the spelling
  // found on disk, since a case-sensitive file system would not find the other one.
  std::filesystem::create_directories(dir.Path() / "VEXADATA" / "data");
  test::WriteFile(dir.Path() / "VEXADATA" / "data" / "choldata1.LDB", "");
  EXPECT_EQ(LockFilePath(paths), dir.Dir() + "VEXADATA/data/choldata1.LDB");
}

TEST(InstalledLayout, TheUsersFilesLiveInTheUsersDataFolder) {
  // The shared folder follows from the program's path, with lib replaced by share. The user's
  // folder is passed without a closing slash and comes back with one.
  const AppPaths paths =
      ComputeInstalledPaths("/usr/lib/tesselhb/TesselHB", "/home/ann/.local/share/TesselHB");
  EXPECT_EQ(paths.AppDir, "/usr/lib/tesselhb/");
  EXPECT_EQ(paths.ShareDir, "/usr/share/tesselhb/");
  EXPECT_EQ(paths.TemplateFile(), "/usr/share/tesselhb/data/template.xlsx");
  EXPECT_EQ(paths.GuideFile(), "/usr/share/tesselhb/UserGuide.pdf");
  EXPECT_EQ(paths.UserDir, "/home/ann/.local/share/TesselHB/");
  EXPECT_EQ(paths.RawLogFile(), "/home/ann/.local/share/TesselHB/CHOLRaw.txt");
  EXPECT_EQ(paths.DataRoot, "/home/ann/.local/share/TesselHB/VEXADATA");
  EXPECT_EQ(paths.DataDir, "/home/ann/.local/share/TesselHB/VEXADATA/");
  EXPECT_TRUE(paths.Installed());
  EXPECT_FALSE(ComputeAppPaths("/opt/tessel/TesselHB", PathStyle::Posix).Installed());

  // Without HOME (cron, services) the password database's home folder.
  const std::string ownHome = ::getpwuid(::geteuid())->pw_dir;
  const std::string fromPasswd = ownHome + "/.local/share/TesselHB/";
  // A null entry means that the variable is unset for that case.
  const struct {
    const char *dataHome, *home;
    std::string folder;
  } cases[] = {
      {"/data", "/home/ann", "/data/TesselHB/"},
      {"/data/", "/home/ann", "/data/TesselHB/"},
      {nullptr, "/home/ann", "/home/ann/.local/share/TesselHB/"},
      {"relative", "/home/ann", "/home/ann/.local/share/TesselHB/"},  // not absolute: unset
      {nullptr, nullptr, fromPasswd},
      {nullptr, "", fromPasswd},
  };
  // Copied into strings before the loop, because setenv and unsetenv may invalidate what getenv
  // points to.
  const std::string dataHome = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  for (const auto& c : cases) {
    c.dataHome ? ::setenv("XDG_DATA_HOME", c.dataHome, 1) : ::unsetenv("XDG_DATA_HOME");
    c.home ? ::setenv("HOME", c.home, 1) : ::unsetenv("HOME");
    // EXPECT and not ASSERT, so that a failing case still reaches the lines that restore the
    // environment.
    EXPECT_EQ(UserDataFolder(), c.folder) << (c.dataHome ? c.dataHome : "-");
  }
  // An empty saved value is taken to mean that the variable was unset.
  dataHome.empty() ? ::unsetenv("XDG_DATA_HOME") : ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
  ::setenv("HOME", home.c_str(), 1);
}

// The user's settings file holds what the user set, over the site's: an upgrade replaces
// neither, and what an administrator sets reaches every user who has not set it.
TEST(InstalledLayout, TheUsersSettingsLieOverTheSitesAndHoldAKeyOfTheirOwn) {
  namespace fs = std::filesystem;
  test::TempDir dir;
  const std::string program = (dir.Path() / "usr/lib/tesselhb/TesselHB").string();
  fs::create_directories(dir.Path() / "etc/tesselhb");
  const fs::path site = dir.Path() / "etc/tesselhb/APP.INI";
  test::WriteFile(site, "[COMM]\nPort=4\n[APPEARANCE]\nTitle=Clinic\n");
  const AppPaths paths =
      ComputeInstalledPaths(program, (dir.Path() / "home/.local/share/TesselHB").string());
  // The settings of a program under usr lie in the etc beside usr, while those of one under
  // /opt/hb lie in an etc within /opt/hb.
  EXPECT_EQ(paths.SiteSettingsFile, site.string());
  EXPECT_EQ(ComputeInstalledPaths("/opt/hb/lib/tesselhb/TesselHB", "/home/u/").SiteSettingsFile,
            "/opt/hb/etc/tesselhb/APP.INI");

  // None of the user's folders exist yet, so this call has to create the parents as well.
  PrepareUserFolder(paths);
  EXPECT_EQ((fs::status(paths.UserDir).permissions() & fs::perms::all), fs::perms::owner_all);
  const fs::path own = fs::path(paths.UserDir) / "APP.INI";
  const std::string written = test::ReadFile(own);
  EXPECT_EQ(written.rfind("[DATABASE]\r\nPassword=", 0), 0u) << written;
  // Only the owner may read the file, because it holds the database key.
  EXPECT_EQ((fs::status(own).permissions() & fs::perms::all),
            fs::perms::owner_read | fs::perms::owner_write);
  TGlobalOption first;
  LoadAppSettings(paths.UserDir, first, paths.SiteSettingsFile);
  EXPECT_EQ(first.DatabasePassword.size(), 48u) << "a random key, not the public default";
  // Together with the length this means 48 lower-case hex digits, room for 24 bytes of key.
  EXPECT_EQ(first.DatabasePassword.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(first.Comm.Port, 4);
  EXPECT_EQ(first.Title, "Clinic");

  // Adds a setting to the user's file and prepares the folder again, as a later start would. Port
  // is now 9 over the site's 4, Title still comes from the site, and the key must not be generated
  // anew, or the database made with it could no longer be opened.
  IniFile(own.string()).WriteString("COMM", "Port", "9");
  PrepareUserFolder(paths);
  TGlobalOption option;
  LoadAppSettings(paths.UserDir, option, paths.SiteSettingsFile);
  EXPECT_EQ(option.Comm.Port, 9) << "the user's own setting";
  EXPECT_EQ(option.Title, "Clinic");
  EXPECT_EQ(option.DatabasePassword, first.DatabasePassword) << "the user's file stays";
  EXPECT_EQ(IniFile(site.string()).ReadInteger("COMM", "Port", 0), 4) << "the site's file stays";

  // Another user gets another key; a user whose database exists keeps the key it was made with.
  const AppPaths other = ComputeInstalledPaths(program, (dir.Path() / "other/TesselHB").string());
  // The program is the same, so both users share one site file and differ only in their own
  // folder.
  PrepareUserFolder(other);
  TGlobalOption second;
  LoadAppSettings(other.UserDir, second, other.SiteSettingsFile);
  EXPECT_EQ(second.DatabasePassword.size(), 48u);
  EXPECT_NE(second.DatabasePassword, first.DatabasePassword);
  const AppPaths earlier =
      ComputeInstalledPaths(program, (dir.Path() / "earlier/TesselHB").string());
  fs::create_directories(fs::path(earlier.DataRoot) / "Data");
  // A database without a settings file marks a user from before keys were generated. A fresh key
  // would not fit that database, so no file is written and loading falls back to the built-in key.
  test::WriteFile(fs::path(earlier.DataRoot) / "Data" / "CHOLdata1.dat", "a database");
  PrepareUserFolder(earlier);
  EXPECT_FALSE(fs::exists(fs::path(earlier.UserDir) / "APP.INI"));
  TGlobalOption kept;
  LoadAppSettings(earlier.UserDir, kept, earlier.SiteSettingsFile);
  EXPECT_EQ(kept.DatabasePassword, "Rk4Tq8Wz2Pm") << "the key the database was made with";
}

// Root may write every folder: only the marker the build stages makes a program folder portable.
TEST(InstalledLayout, TheMarkerNotWritabilityMakesAFolderPortable) {
  namespace fs = std::filesystem;
  test::TempDir dir;
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  // Copied before setenv replaces the value, since the pointer from getenv may not outlive the
  // change.
  const std::string savedDataHome = dataHome ? dataHome : "";
  ::setenv("XDG_DATA_HOME", (dir.Path() / "data").c_str(), 1);
  // The same path is located before and after the marker is written, so nothing but the marker can
  // account for the different answers.
  const std::string exe = dir.Dir() + "TesselHB";
  EXPECT_TRUE(LocateAppPaths(exe).Installed()) << "a writable folder without the marker";
  EXPECT_EQ(LocateAppPaths(exe).UserDir, dir.Dir() + "data/TesselHB/");
  test::WriteFile(dir.Path() / kPortableMarker, "");
  EXPECT_FALSE(LocateAppPaths(exe).Installed());
  EXPECT_EQ(LocateAppPaths(exe).DataRoot, dir.Dir() + "VEXADATA");
  savedDataHome.empty() ? ::unsetenv("XDG_DATA_HOME")
                        : ::setenv("XDG_DATA_HOME", savedDataHome.c_str(), 1);
}

}  // namespace
}  // namespace tessel
