#include "shell/AppPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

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
    EXPECT_EQ(paths.DataRoot, c.dataRoot) << c.exe;
    EXPECT_EQ(paths.DataDir, c.dataDir) << c.exe;
  }
}

TEST(InitAppPaths, CreatesTheDataFolderOnceAndLoadsSettings) {
  test::TempDir dir;
  test::WriteFile(dir.Path() / "APP.INI", "[COMM]\nPort=7\n");
  test::RecordingBox box;
  TGlobalOption option;

  const AppPaths paths = InitAppPaths(dir.Dir() + "TesselHB", option, box);
  EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "VEXADATA"));
  EXPECT_EQ(std::filesystem::status(dir.Path() / "VEXADATA").permissions(),
            std::filesystem::perms::owner_all)
      << "the data folder is its owner's only";
  EXPECT_EQ(option.Comm.Port, 7);
  InitAppPaths(dir.Dir() + "TesselHB", option, box);
  EXPECT_TRUE(box.shown.empty());
  EXPECT_EQ(paths.DataDir, dir.Dir() + "VEXADATA/");
}

TEST(InitAppPaths, ReportsAFolderItCannotCreateAndGoesOn) {
  test::TempDir dir;
  test::WriteFile(dir.Path() / "VEXADATA", "a file in the way");
  test::WriteFile(dir.Path() / "APP.INI", "[COMM]\nPort=4\n");
  test::RecordingBox box;
  TGlobalOption option;

  InitAppPaths(dir.Dir() + "TesselHB", option, box);
  ASSERT_EQ(box.shown.size(), 1u);
  EXPECT_EQ(box.shown[0].text.rfind("Error in create folder " + dir.Dir() + "VEXADATA\r\n", 0), 0u)
      << box.shown[0].text;
  EXPECT_GT(box.shown[0].text.size(),
            ("Error in create folder " + dir.Dir() + "VEXADATA\r\n").size());
  EXPECT_EQ(box.shown[0].caption, "Warning");
  EXPECT_EQ(box.shown[0].icon, BoxIcon::None);
  EXPECT_EQ(option.Comm.Port, 4);
}

TEST(LockFilePath, MatchesExistingNamesWithoutRegardToCase) {
  test::TempDir dir;
  const AppPaths paths = ComputeAppPaths(dir.Dir() + "TesselHB", PathStyle::Posix);
  EXPECT_EQ(LockFilePath(paths), dir.Dir() + "VEXADATA/Data/CHOLData1.ldb");

  std::filesystem::create_directories(dir.Path() / "VEXADATA" / "data");
  test::WriteFile(dir.Path() / "VEXADATA" / "data" / "choldata1.LDB", "");
  EXPECT_EQ(LockFilePath(paths), dir.Dir() + "VEXADATA/data/choldata1.LDB");
}

}  // namespace
}  // namespace tessel
