/*
 * Checks how files are replaced in a folder that others can write to: which links are followed,
 * which targets are refused, and who owns the result and with what mode. Exports go through a
 * callback that writes to a descriptor and carry a list of protected program files, while settings
 * are replaced from a string. The tests need root, since they make files and links that belong to
 * another user.
 */
#include "shell/FileReplace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "shell/FdWriter.h"
#include "support/TempDir.h"

namespace tessel {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kOtherUser = 65534;  // nobody

// Exports the fixed text "rows", so a test can tell a written target from an untouched one by its
// contents.
void Export(const fs::path& path, const std::vector<std::string>& programFiles = {}) {
  ReplaceExportFile(path.string(), programFiles, [](int fd) { WriteAll(fd, "rows"); });
}

struct stat Stat(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info;
}

// A folder everybody may write, as /tmp: where another user leaves a link for the writer.
class SharedFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "making a file of another user needs root";
    // Mode 01777 lets everybody write, and its sticky bit keeps users from removing or renaming
    // each other's entries.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 01777), 0);
  }

  // A link at name to target, owned by uid.
  fs::path Link(const char* name, const fs::path& target, uid_t uid) {
    const fs::path link = dir.Path() / name;
    fs::create_symlink(target, link);
    // lchown changes the link itself; chown would follow it and give the target away instead.
    EXPECT_EQ(::lchown(link.c_str(), uid, uid), 0);
    return link;
  }

  test::TempDir dir;
  test::TempDir home;
};

TEST_F(SharedFolder, AnotherUsersLinkIsNeverFollowedAndTheProgramsFilesNeverReplaced) {
  const fs::path profile = home.Path() / ".profile";
  const fs::path database = home.Path() / "CHOLdata1.dat";
  test::WriteFile(profile, "PATH=/usr/bin\n");
  test::WriteFile(database, "encrypted");
  const fs::path foreign = Link("results.csv", profile, kOtherUser);
  const fs::path towardsDatabase = Link("labs.json", database, kOtherUser);
  // This link belongs to the writer, so the rule on foreign links lets it pass. It must be refused
  // for where it leads.
  const fs::path own = Link("mine.json", database, ::geteuid());

  const struct {
    fs::path path;
    const char* reason;
  } refused[] = {
      {foreign, "It is a symbolic link of another user, which is not followed"},
      {towardsDatabase, "It is a symbolic link of another user, which is not followed"},
      {own, "It is the program's own file "},
      {database, "It is the program's own file "},
  };
  for (const auto& c : refused) {
    try {
      Export(c.path, {database.string()});
      ADD_FAILURE() << c.path << " was written";
    } catch (const std::runtime_error& error) {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      // The text after the reason is left open.
      EXPECT_EQ(std::string(error.what())
                    .rfind("Unable to write to " + c.path.string() + ": " + c.reason, 0),
                0u)
          << error.what();
    }
  }
  // The settings follow the same rule for links.
  EXPECT_THROW(ReplaceFileContents(foreign.string(), "[COMM]\n"), std::runtime_error);
  EXPECT_EQ(test::ReadFile(profile), "PATH=/usr/bin\n");
  EXPECT_EQ(test::ReadFile(database), "encrypted");
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(foreign)));
  // The three entries are the links made above; the profile and the database lie in the other
  // folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), {}), 3) << "no copy left behind";

  // The writer's own link to a file that is no program file is written through.
  const fs::path chosen = home.Path() / "chosen.csv";
  Export(Link("chosen.csv", chosen, ::geteuid()), {database.string()});
  EXPECT_EQ(test::ReadFile(chosen), "rows");
}

TEST_F(SharedFolder, AnExportOverAnotherUsersFileIsTheWritersAlone) {
  const fs::path theirs = dir.Path() / "theirs.csv";
  test::WriteFile(theirs, "old");
  ASSERT_EQ(::chown(theirs.c_str(), kOtherUser, kOtherUser), 0);
  ASSERT_EQ(::chmod(theirs.c_str(), 0666), 0);
  Export(theirs);
  EXPECT_EQ(test::ReadFile(theirs), "rows");
  EXPECT_EQ(Stat(theirs).st_uid, ::geteuid());
  // The old mode was 0666. Keeping it would let everybody change the new export, so a file taken
  // over from another user ends at 0600.
  EXPECT_EQ(Stat(theirs).st_mode & 07777, 0600u);

  // The writer's own file keeps the mode its owner gave it; a settings file keeps its owner.
  const fs::path mine = dir.Path() / "mine.csv";
  test::WriteFile(mine, "old");
  ASSERT_EQ(::chmod(mine.c_str(), 0640), 0);
  Export(mine);
  EXPECT_EQ(Stat(mine).st_mode & 07777, 0640u);
  const fs::path settings = dir.Path() / "APP.INI";
  test::WriteFile(settings, "[COMM]\n");
  ASSERT_EQ(::chown(settings.c_str(), kOtherUser, kOtherUser), 0);
  ReplaceFileContents(settings.string(), "[COMM]\nPort=3\n");
  // Unlike the export above, replacing settings as root leaves the file with its former user, who
  // must still be able to use it.
  EXPECT_EQ(Stat(settings).st_uid, kOtherUser);
}

}  // namespace
}  // namespace tessel
