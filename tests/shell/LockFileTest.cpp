#include "shell/LockFile.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "shell/SingleInstance.h"
#include "support/Scripted.h"
#include "support/TempDir.h"

namespace tessel {
namespace {

// Another process that takes the lock and keeps it until told to go.
class LockHolder {
 public:
  // With crash, the holder ends without releasing its lock file, as a killed program would.
  LockHolder(const std::string& path, bool crash) {
    int ready[2], go[2];
    EXPECT_EQ(::pipe(ready), 0);
    EXPECT_EQ(::pipe(go), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(go[1]);
      {
        DatabaseLock lock(path);
        char byte = 1;
        (void)!::write(ready[1], &byte, 1);
        (void)!::read(go[0], &byte, 1);
        if (crash) ::_exit(0);
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(go[0]);
    char byte = 0;
    EXPECT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    go_ = go[1];
  }
  ~LockHolder() { Release(); }
  void Release() {
    if (go_ < 0) return;
    ::close(go_);
    go_ = -1;
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }

 private:
  pid_t pid_ = -1;
  int go_ = -1;
};

class LockFileTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(dir.Path() / "Data"); }
  test::TempDir dir;
  std::string path = (dir.Path() / "Data" / "CHOLData1.ldb").string();
};

TEST_F(LockFileTest, NoFileMeansNoOtherCopy) {
  EXPECT_FALSE(DatabaseLockExists(path));
}

TEST_F(LockFileTest, StaleFileIsRemoved) {
  test::WriteFile(path, "");
  EXPECT_FALSE(DatabaseLockExists(path));
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(LockFileTest, FileHeldByARunningCopyStaysAndIsReported) {
  LockHolder holder(path, false);
  EXPECT_TRUE(DatabaseLockExists(path));
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_THROW(DatabaseLock{path}, DatabaseLockHeld) << "the cause, not the system's words";
  holder.Release();
  EXPECT_FALSE(std::filesystem::exists(path)) << "a holder removes its file when it lets go";
  EXPECT_FALSE(DatabaseLockExists(path));
}

// A crash of another user's copy (root's too) leaves a file this user may not write, or not even
// open. Whoever made it, a file that no process holds is stale; one that cannot be removed is
// said, with why.
TEST_F(LockFileTest, StaleFileOfAnotherUserIsRemovedOrSaidWhyNot) {
  if (::geteuid() != 0) GTEST_SKIP() << "a file of another user needs root to make";
  namespace fs = std::filesystem;
  // Asks as an ordinary user: 0 stale and removed, 1 reported held, 2 the stale file is said.
  const auto askAsNobody = [&] {
    const pid_t child = ::fork();
    if (child == 0) {
      int answer = 3;
      if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
        try {
          answer = DatabaseLockExists(path) ? 1 : 0;
        } catch (const StaleLockFile& error) {
          const std::string text = error.what();
          answer = text.find(path) != std::string::npos &&
                           text.find("cannot be removed: Permission denied") != std::string::npos
                       ? 2
                       : 3;
        }
      }
      ::_exit(answer);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  const struct {
    fs::perms file;
    bool folderWritable;
    int answer;
    bool removed;
  } cases[] = {
      {fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read, true, 0, true},
      {fs::perms::owner_read | fs::perms::owner_write, true, 0, true},  // root's, 0600
      {fs::perms::owner_read | fs::perms::owner_write, false, 2, false},
  };
  fs::permissions(dir.Path(), fs::perms::all);
  for (const auto& c : cases) {
    test::WriteFile(path, "");
    fs::permissions(path, c.file);
    fs::permissions(dir.Path() / "Data",
                    c.folderWritable
                        ? fs::perms::all
                        : fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    EXPECT_EQ(askAsNobody(), c.answer) << static_cast<int>(c.file);
    EXPECT_EQ(fs::exists(path), !c.removed);
  }
  // A file root holds is no stale file, even for a user who cannot open it.
  fs::permissions(dir.Path() / "Data", fs::perms::all);
  fs::remove(path);
  DatabaseLock held(path);
  EXPECT_EQ(askAsNobody(), 1);
  EXPECT_TRUE(fs::exists(path));
}

TEST_F(LockFileTest, FileLeftByACrashedCopyIsRemoved) {
  LockHolder holder(path, true);
  holder.Release();
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_FALSE(DatabaseLockExists(path));
  DatabaseLock mine(path);
  EXPECT_TRUE(std::filesystem::exists(path));
}

class ScriptedCopy : public RunningCopy {
 public:
  explicit ScriptedCopy(bool running) : running_(running) {}
  bool Raise() override {
    ++asked;
    return running_;
  }
  int asked = 0;

 private:
  bool running_;
};

TEST_F(LockFileTest, HeldDatabaseStopsASecondCopy) {
  LockHolder holder(path, false);
  // The holder is this user's own copy: it answers, comes forward, and nothing is said.
  ScriptedCopy own(true);
  EXPECT_EQ(IsAnotherInstanceRunning(path, own), InstanceFound::Raised);
  EXPECT_EQ(own.asked, 1);

  // Nobody answers: another user, or a copy without a window, holds the database.
  ScriptedCopy silent(false);
  EXPECT_EQ(IsAnotherInstanceRunning(path, silent), InstanceFound::AnotherUser);
  holder.Release();
}

TEST_F(LockFileTest, RunningCopyIsRaisedSilently) {
  ScriptedCopy running(true);
  EXPECT_EQ(IsAnotherInstanceRunning(path, running), InstanceFound::Raised);
  ScriptedCopy none(false);
  EXPECT_EQ(IsAnotherInstanceRunning(path, none), InstanceFound::None);
}

}  // namespace
}  // namespace tessel
