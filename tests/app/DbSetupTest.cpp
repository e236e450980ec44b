// The set-up tool as a user runs it: from a program folder, on a real encrypted file.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProcess>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "shell/AppPaths.h"
#include "store/LocalFile.h"
#include "store/PatientAssignments.h"
#include "store/PatientRegister.h"
#include "store/Schema.h"
#include "store/Sqlite.h"
#include "support/Person.h"
#include "support/TempDir.h"

namespace tessel {
namespace {

namespace fs = std::filesystem;

// Runs the real set-up tool in a temporary program folder, then opens the database it made to see
// what is in it. The tests cover a new database, older files brought up to date, the audit check,
// set-ups killed midway and settings that are refused. They share the paths and Run, which starts
// the tool without arguments; a test that needs options or the standard output starts its own
// process. Where the tool runs again on a database a test has opened, the connection is mostly
// closed first by a block of its own.
class DbSetupTest : public ::testing::Test {
 protected:
  DbSetupTest() {
    fs::copy_file(fs::path(APP_DIR) / "tessel-dbsetup", dir.Path() / "tessel-dbsetup");
    std::ofstream(dir.Path() / kPortableMarker);  // a program folder of its own
  }

  fs::path Data() const { return dir.Path() / "VEXADATA" / "Data"; }
  fs::path DbFile() const { return Data() / "CHOLdata1.dat"; }

  std::pair<int, std::string> Run() {
    QProcess tool;
    tool.start(QString::fromStdString((dir.Path() / "tessel-dbsetup").string()), {});
    EXPECT_TRUE(tool.waitForFinished(20000));
    return {tool.exitCode(), tool.readAllStandardError().toStdString()};
  }

  // The mask keeps the permission, set-id and sticky bits and drops the file type: 0100600 becomes
  // 0600. A path that cannot be examined gives 0, which fails the comparisons with 0700 and 0600.
  static unsigned Mode(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
  }

  test::TempDir dir;
};

TEST_F(DbSetupTest, MakesAnOwnerOnlyDatabaseTheProgramCanOpen) {
  ASSERT_EQ(Run().first, 0);
  EXPECT_EQ(Mode(dir.Path() / "VEXADATA"), 0700u);
  EXPECT_EQ(Mode(Data()), 0700u);
  EXPECT_EQ(Mode(DbFile()), 0600u) << "the results are readable by their owner only";
  Database db(DbFile().string(), "Rk4Tq8Wz2Pm");
  CheckTable(db, "qryCheckDataEntry", ResultLogTable());
  // db is still open here, so a side file kept next to an open database would count too.
  EXPECT_EQ(std::distance(fs::directory_iterator(Data()), {}), 1) << "no temporary file left";
  EXPECT_EQ(Run().first, 0) << "an existing database is left alone";
}

// Files that earlier versions' own tessel-dbsetup made (tests/store/earlier).
TEST_F(DbSetupTest, ADatabaseOfAnEarlierVersionIsBroughtToTheCurrentShapeAndKeepsItsRows) {
  // The number beside each file is the shape the tool must report it started from. Both rounds use
  // one folder, so the second copy replaces the database the first round left, which is why
  // overwriting is allowed.
  for (const auto& [file, shape] :
       {std::pair("2026-12-16-2b416d8.dat", 0), std::pair("2027-01-04-4d40c2c.dat", 5)}) {
    fs::create_directories(Data());
    fs::copy_file(fs::path(EARLIER_FILES_DIR) / file, DbFile(),
                  fs::copy_options::overwrite_existing);
    // Sets mode 0600 whatever mode the copy came with, the same as the tool gives a new database.
    fs::permissions(DbFile(), fs::perms::owner_read | fs::perms::owner_write);
    QProcess tool;
    tool.start(QString::fromStdString((dir.Path() / "tessel-dbsetup").string()), {});
    ASSERT_TRUE(tool.waitForFinished(20000));
    EXPECT_EQ(tool.exitCode(), 0) << file;
    EXPECT_EQ(tool.readAllStandardOutput().toStdString(),
              "The database " + DbFile().string() + " was brought from shape " +
                  std::to_string(shape) + " to " + std::to_string(kLocalFileShape) + ".\n");
    {
      Database db(DbFile().string(), "Rk4Tq8Wz2Pm");
      EXPECT_TRUE(HasPatientRegister(db)) << file;
      EXPECT_EQ(LocalFileShape(db), kLocalFileShape) << file;
      // The sum over both tables stays 2 even if a row moves from one to the other.
      Statement rows(db,
                     "SELECT (SELECT count(*) FROM Result_Log) + (SELECT count(*) FROM "
                     "Result_Log_His)");
      rows.Step();
      EXPECT_EQ(rows.Integer(0), 2) << file;
    }
    EXPECT_EQ(Run().first, 0) << file << ": a second run changes nothing";
  }
}

TEST_F(DbSetupTest, CheckSaysWhetherTheAuditIsAsTheProgramWroteIt) {
  ASSERT_EQ(Run().first, 0);
  const auto check = [&] {
    QProcess tool;
    tool.start(QString::fromStdString((dir.Path() / "tessel-dbsetup").string()), {"--check"});
    EXPECT_TRUE(tool.waitForFinished(20000));
    return std::pair(tool.exitCode(), tool.readAllStandardOutput().toStdString());
  };
  {
    Database db(DbFile().string(), "Rk4Tq8Wz2Pm");
    // The first row of a new table; the assignment below refers to it as 1, so no other row may be
    // inserted before it.
    db.Execute("INSERT INTO Result_Log (fPatientID, fMeterID) VALUES (-1000, ' LP-1')");
    PatientAssignments(db, {"nurse", "desk-1"})
        .Assign({1}, PatientRegister(db).Add(test::Person("MRN-1", "Anna", "Schmidt")));
  }
  EXPECT_EQ(check(), std::pair(0, "The audit of results' patients in " + DbFile().string() +
                                      " is as the program wrote it.\n"));
  {
    Database db(DbFile().string(), "Rk4Tq8Wz2Pm");
    // Empties the audit by plain SQL, past the program's own classes, with the trigger dropped
    // before the rows are deleted.
    db.Execute("DROP TRIGGER Patient_Audit_Kept_DELETE");
    db.Execute("DELETE FROM Patient_Audit");
  }
  const auto [code, said] = check();
  EXPECT_EQ(code, 1);
  EXPECT_EQ(said,
            "Entries were removed from the end of the audit of results' patients other "
            "than by this program; the rest is kept as found. The last entry left: 0\n");
  // Had the first check mended anything, this second one would answer 0.
  EXPECT_EQ(check().first, 1) << "nothing was repaired";
}

TEST_F(DbSetupTest, AnInterruptedSetUpLeavesNoHalfMadeDatabase) {
  std::mt19937 random(7);
  // Microseconds, so each kill falls up to 60 ms after the fork. The fixed seed repeats the
  // delays, but how far the tool gets still depends on the machine.
  std::uniform_int_distribution<int> delayUs(0, 60000);
  const std::string tool = (dir.Path() / "tessel-dbsetup").string();
  int complete = 0;
  for (int run = 0; run < 12; ++run) {
    // Without this, a database finished in an earlier round could pass for this round's.
    fs::remove_all(dir.Path() / "VEXADATA");
    const pid_t child = ::fork();
    // If exec fails, _exit ends the child at once; otherwise it would go on as a second copy of
    // the test.
    if (child == 0) {
      ::execl(tool.c_str(), tool.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // SIGKILL cannot be caught, so the tool gets no chance to tidy up. A child that has already
    // finished keeps its process id until waitpid, so the kill cannot hit another process, and
    // after waitpid nothing is still writing the file.
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // No file under the final name is a valid result of a kill; one that is there must open and
    // have the full table.
    if (!fs::exists(DbFile())) continue;
    Database db(DbFile().string(), "Rk4Tq8Wz2Pm");
    EXPECT_NO_THROW(CheckTable(db, "qryCheckDataEntry", ResultLogTable())) << "run " << run;
    ++complete;
  }
  // Whatever the kills left, a new set-up makes the database.
  fs::remove_all(dir.Path() / "VEXADATA");
  EXPECT_EQ(Run().first, 0);
  EXPECT_TRUE(fs::exists(DbFile()));
  // Printed, not checked, since the count depends on timing.
  std::printf("%d of 12 interrupted set-ups had finished\n", complete);
}

TEST_F(DbSetupTest, RefusesAnUnreadableSettingsFileAndAnEmptyPassword) {
  // A folder in place of the settings file makes reading fail even for root, whom permission bits
  // would not stop.
  fs::create_directory(dir.Path() / "APP.INI");
  auto [code, reason] = Run();
  EXPECT_EQ(code, 1);
  EXPECT_NE(reason.find("Unable to read " + (dir.Path() / "APP.INI").string() + ": Is a directory"),
            std::string::npos)
      << reason;
  EXPECT_FALSE(fs::exists(DbFile())) << "no database keyed with the public default";

  fs::remove(dir.Path() / "APP.INI");
  test::WriteFile(dir.Path() / "APP.INI", "[DATABASE]\nPassword=\n");
  std::tie(code, reason) = Run();
  EXPECT_EQ(code, 1);
  EXPECT_NE(reason.find("the database password is empty"), std::string::npos) << reason;
  EXPECT_FALSE(fs::exists(DbFile()));
  // Listing the folder throws if it does not exist, so this also needs the refused runs to have
  // made it.
  EXPECT_EQ(std::distance(fs::directory_iterator(Data()), {}), 0) << "nothing left behind";
}

}  // namespace
}  // namespace tessel
