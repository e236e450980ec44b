#include "shell/TemporaryFile.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "shell/FileReplace.h"
#include "support/TempDir.h"

namespace tessel {
namespace {

namespace fs = std::filesystem;

// A save killed half way leaves its temporary, a whole copy of the results, behind; the next save
// of the same file removes it, and nothing of a process that still runs or of another file.
TEST(TemporaryFile, TheNextSaveRemovesWhatAKilledSaveLeft) {
  test::TempDir dir;
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  const std::string dead = std::to_string(child), alive = std::to_string(::getpid());
  const char* kept[] = {".results.xlsx.tesselhb-0-abc", ".results.xlsx.other",
                        ".notes.xlsx.tesselhb-0-abc", ".results.xlsx.tesselhb-x-abc"};
  const std::string killed = ".results.xlsx.tesselhb-" + dead + "-Ab12Cd";
  const std::string running = ".results.xlsx.tesselhb-" + alive + "-Ef34Gh";
  const std::string otherFile = ".notes.xlsx.tesselhb-" + dead + "-Ij56Kl";
  for (const std::string& name : {killed, running, otherFile})
    test::WriteFile(dir.Path() / name, "");
  for (const char* name : kept)
    test::WriteFile(dir.Path() / name, "");

  ReplaceFileContents((dir.Path() / "results.xlsx").string(), "the new workbook");
  EXPECT_FALSE(fs::exists(dir.Path() / killed)) << "the killed save's copy is gone";
  EXPECT_TRUE(fs::exists(dir.Path() / running)) << "a save under way is left alone";
  EXPECT_TRUE(fs::exists(dir.Path() / otherFile)) << "another file's temporary waits for its save";
  for (const char* name : kept)
    EXPECT_TRUE(fs::exists(dir.Path() / name)) << name;
  EXPECT_EQ(test::ReadFile(dir.Path() / "results.xlsx"), "the new workbook");
  int files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.Path()))
    ++files;
  EXPECT_EQ(files, 7) << "the save left no temporary of its own";
}

}  // namespace
}  // namespace tessel
