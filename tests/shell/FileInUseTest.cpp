/*
 * Walks one workbook through the states that decide whether it counts as in use: missing, free,
 * read-only, marked by a spreadsheet's lock file, and locked by another process. Each state is
 * undone before the next, so that each answer has a single cause.
 */
#include "shell/FileInUse.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "support/TempDir.h"

namespace tessel {
namespace {

TEST(FileInUse, TellsFilesAnotherProgramHolds) {
  test::TempDir dir;
  const auto file = dir.Path() / "OCHOL_1.xlsx";
  EXPECT_FALSE(FileInUse(file.string())) << "missing";

  test::WriteFile(file, "workbook");
  EXPECT_FALSE(FileInUse(file.string())) << "free";

  std::filesystem::permissions(file, std::filesystem::perms::owner_read);
  EXPECT_TRUE(FileInUse(file.string())) << "read-only";
  std::filesystem::permissions(
      file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  test::WriteFile(dir.Path() / ".~lock.OCHOL_1.xlsx#", "");
  EXPECT_TRUE(FileInUse(file.string())) << "a spreadsheet program has it open";
  std::filesystem::remove(dir.Path() / ".~lock.OCHOL_1.xlsx#");

  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  // A second process is needed because fcntl locks belong to the process: a lock held by the test
  // itself would not conflict with its own query.
  const pid_t child = ::fork();
  if (child == 0) {
    const int fd = ::open(file.c_str(), O_RDWR);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ::fcntl(fd, F_SETLK, &lock);
    char byte = 1;
    (void)!::write(ready[1], &byte, 1);
    ::close(done[1]);
    (void)!::read(done[0], &byte, 1);
    ::_exit(0);
  }
  char byte = 0;
  ::close(done[0]);
  // Blocks until the child has tried for its lock, so the query below cannot run too early.
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  EXPECT_TRUE(FileInUse(file.string())) << "locked by another process";
  ::close(done[1]);
  ::waitpid(child, nullptr, 0);
  EXPECT_FALSE(FileInUse(file.string())) << "free again";
}

}  // namespace
}  // namespace tessel
