// The headless download end to end: meter-sim writes the sample transfers into a socat pair, and
// tesselctl frames, parses, imports and prints them from a real encrypted database.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProcess>
#include <QRegularExpression>
#include <filesystem>
#include <fstream>

#include "SocatPair.h"
#include "shell/LockFile.h"
#include "store/FieldValue.h"
#include "store/Schema.h"
#include "store/Sqlite.h"
#include "support/ProgramFolder.h"
#include "support/PseudoTerminal.h"
#include "support/Tesselctl.h"

namespace tessel {
namespace {

namespace fs = std::filesystem;

class DownloadTest : public test::TesselctlTest {
 protected:
  DownloadTest() {
    Database db(folder.DbPath(), folder.kKey);
    db.Execute("INSERT INTO Result_Log (fPatientID, fMeterID) VALUES (0, 'an earlier download')");
  }

  // The data folder on a small file system of its own, with the database on it. Unmounted when
  // the test ends.
  void MountDataDisk() {
    const fs::path kept = dir.Path() / "CHOLdata1.dat";
    fs::copy_file(data_ / "CHOLdata1.dat", kept);
    ASSERT_EQ(QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=512k", "tmpfs",
                                          QString::fromStdString(data_.string())}),
              0);
    mounted_ = true;
    fs::copy_file(kept, data_ / "CHOLdata1.dat");
  }

  // Fills the data disk but room KiB.
  void FillDataDisk(int room) {
    {
      std::ofstream filler(data_ / "filler", std::ios::binary);
      const std::string block(4096, 'x');
      while (filler.write(block.data(), block.size()) && filler.flush()) {
      }
    }
    fs::resize_file(data_ / "filler", fs::file_size(data_ / "filler") - room * 1024);
  }

  // Records of ID LP-0, LP-1, ... long enough to fill pages soon, with remarks lines that only
  // the raw log keeps.
  static std::string ManyRecords(int count, int remarks = 0) {
    std::string transfer;
    for (int i = 0; i < count; ++i) {
      transfer += "2026-03-05 09:41\r\nID: LP-" + std::to_string(i) +
                  "\r\nCHOL: 5.17 mmol/L with a remark long enough to fill pages soon\r\n";
      for (int line = 0; line < remarks; ++line)
        transfer += "REMARK " + std::string(60, 'r') + "\r\n";
      transfer += "\r\n";
    }
    return transfer;
  }

  ~DownloadTest() override {
    if (mounted_) QProcess::execute("umount", {"-l", QString::fromStdString(data_.string())});
  }

  const fs::path data_ = dir.Path() / "VEXADATA" / "Data";

 private:
  bool mounted_ = false;
};

TEST_F(DownloadTest, SampleTransfersArePrintedAndStoredAsTheMeterSentThem) {
  const QString samples = SAMPLES_DIR;
  const auto [exitCode, printed] =
      Download({"--chunk", "1-128", "--pace-ms", "1", samples + "/transfer-3.txt",
                samples + "/bad-date-then-good.txt", samples + "/record-crlf-nul.txt"});
  EXPECT_EQ(exitCode, 0) << stderrText.toStdString();

  EXPECT_EQ(printed.toStdString(),
            "ID\tDate\tTime\tCHOL\tHDL\tTRIG\tLDL\tCHOL/HDL\tCHD\n"
            " LP-000123\t26-03-05 (Y-M-D)\t09:41\t5.17mmol/L\t1.32mmol/L\t1.45mmol/L\t3.19mmol/L\t"
            "3.9\t 2.1\n"
            " LP-000123\t05-03-26 (D-M-Y)\t10:02 AM\t198mg/dL\t52mg/dL\t>500mg/dL\tNA\t3.8\t NA\n"
            " LP-000124\t03-07-26 (M-D-Y)\t02:15 PM\t<2.59mmol/L\t0.98mmol/L\t0.87mmol/L\t"
            "1.21mmol/L\t2.6\t 1.0\n"
            " LP-000300\t26-02-28 (Y-M-D)\t08:05\t6.10mmol/L\t1.50mmol/L\t\t\t\t\n"
            " LP-000200\t26-11-20 (Y-M-D)\t16:48\t4.40mmol/L\t1.10mmol/L\t\t\t\t\n");

  Database db(DbPath(), folder.kKey);
  Statement rows(db,
                 "SELECT fPatientID, fMeterID, fTime, fDate, fTime_String, fDateTime_String, "
                 "fTRIG_s, fTRIG_v, fTRIG_Unit, fTRIG_Flag, fLDL_v, fLDL_Flag, fCHD_s, fCHD_v, "
                 "fDateTime FROM Result_Log ORDER BY fID");
  int count = 0;
  while (rows.Step()) {
    ++count;
    EXPECT_EQ(rows.Integer(0), -1000);
    if (count != 2) continue;
    EXPECT_EQ(rows.Text(1), " LP-000123");
    EXPECT_EQ(rows.Text(2), "2026-03-05 10:02:00.000");
    EXPECT_EQ(rows.Text(3), "2026-03-05 10:02:00.000");
    EXPECT_EQ(rows.Text(4), "10:02 AM");
    EXPECT_EQ(rows.Text(5), "D-M-Y");
    EXPECT_EQ(rows.Text(6), "TRIG: >500 mg/dL");
    EXPECT_EQ(rows.Float(7), 500);
    EXPECT_EQ(rows.Text(8), " mg/dL");
    EXPECT_EQ(rows.Text(9), ">");
    EXPECT_EQ(rows.Float(10), 0);
    EXPECT_EQ(rows.Text(11), "NA");
    EXPECT_EQ(rows.Text(12), " NA");
    EXPECT_EQ(rows.Float(13), 0);
    TDateTime imported = 0;
    EXPECT_TRUE(DbTextToDateTime(rows.Text(14), imported));
    EXPECT_NEAR(imported, Now(), 1.0 / 24) << "the moment of the import";
  }
  EXPECT_EQ(count, 5) << "the earlier download was cleared, the bad date dropped";
  const std::string rawLog = test::ReadFile(dir.Path() / "CHOLRaw.txt");
  EXPECT_EQ(rawLog.rfind("32 30 32 36 2D 30 33 2D 30 35 20 30 39 3A 34 31 0D 0A \r\n", 0), 0u);
  EXPECT_NE(rawLog.find("\r\n00 "), std::string::npos) << "the CR LF NUL record ends in its pair";
}

// Both commands list results in the grid's columns, and a byte that is not UTF-8 (an ID sent in
// Latin-1) as the exports write it.
TEST_F(DownloadTest, DownloadAndRecoverPrintTheGridsColumnsAndTextAsTheExportsWriteIt) {
  const fs::path sample = dir.Path() / "latin1-id.txt";
  test::WriteFile(sample,
                  "2026-03-05 09:41\r\nID: M\xe9TER-1\r\nCHOL: 5.17 mmol/L\r\nHDL: 1.32 mmol/L\r\n"
                  "TRIG: 1.45 mmol/L\r\nCHOL/HDL: 3.9\r\nLDL: 3.19 mmol/L\r\nCHD: 2.1\r\n\r\n");
  const auto [exitCode, printed] = Download({QString::fromStdString(sample.string())});
  ASSERT_EQ(exitCode, 0) << stderrText.toStdString();
  const std::string header = "ID\tDate\tTime\tCHOL\tHDL\tTRIG\tLDL\tCHOL/HDL\tCHD\n";
  EXPECT_EQ(printed.toStdString(), header +
                                       " M\xc3\xa9TER-1\t26-03-05 (Y-M-D)\t09:41\t5.17mmol/L\t"
                                       "1.32mmol/L\t1.45mmol/L\t3.19mmol/L\t3.9\t 2.1\n");

  {
    Database db(DbPath(), folder.kKey);
    db.Execute("DELETE FROM Result_Log");
  }
  const Finished recovered =
      Run({"recover", "--raw", QString::fromStdString((dir.Path() / "CHOLRaw.txt").string())});
  EXPECT_EQ(recovered.exitCode, 0) << recovered.err;
  EXPECT_EQ(recovered.out,
            header +
                " M\xc3\xa9TER-1\t2026-03-05\t09:41\tCHOL: 5.17 mmol/L\tHDL: 1.32 "
                "mmol/L\tTRIG: 1.45 mmol/L\tLDL: 3.19 mmol/L\tCHOL/HDL: 3.9\tCHD: 2.1\n");
}

TEST_F(DownloadTest, ARawLogThatCannotBeWrittenCostsNoResultAndIsSaid) {
  fs::create_directory(dir.Path() / "CHOLRaw.txt");
  const auto [exitCode, rows] = Download({QString(SAMPLES_DIR) + "/transfer-3.txt"});
  EXPECT_EQ(exitCode, 0) << stderrText.toStdString();
  EXPECT_EQ(rows.count('\n'), 4) << "a title line and the three rows";
  EXPECT_TRUE(stderrText.contains(QByteArray("tesselctl: Unable to write to ") +
                                  QByteArray::fromStdString((dir.Path() / "CHOLRaw.txt").string()) +
                                  ": Is a directory\n"))
      << stderrText.toStdString();
}

// The data folder on a file system of its own that is full: the results the database refuses
// are neither printed nor said to be stored.
TEST_F(DownloadTest, RowsTheDatabaseRefusedAreNotPrintedAndTheExitSaysSo) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  // The first batches fit, then the disk is full.
  MountDataDisk();
  FillDataDisk(64);
  test::WriteFile(dir.Path() / "transfer.txt", ManyRecords(400));
  const auto [exitCode, printed] =
      Download({"--chunk", "1-128", "--pace-ms", "1",
                QString::fromStdString((dir.Path() / "transfer.txt").string())});
  EXPECT_EQ(exitCode, 4) << stderrText.toStdString();

  Database db(DbPath(), folder.kKey);
  Statement count(db, "SELECT count(*) FROM Result_Log");
  ASSERT_TRUE(count.Step());
  const int stored = static_cast<int>(count.Integer(0));
  EXPECT_EQ(printed.count('\n'), stored + 1) << "a title line and the stored rows only";
  const QRegularExpression said(
      "Results not stored in the database: (\\d+)\\. They are kept in "
      "the raw log ([^\\n]*)CHOLRaw\\.txt\\.");
  const auto match = said.match(QString::fromUtf8(stderrText));
  ASSERT_TRUE(match.hasMatch()) << stderrText.toStdString();
  EXPECT_GT(match.captured(1).toInt(), 0);
  EXPECT_LE(stored + match.captured(1).toInt(), 400);
}

// The raw log on the same full disk: it keeps whole records only, recover reads it to its end,
// and the exit counts as kept in it only the refused results it holds.
TEST_F(DownloadTest, ARawLogOnTheFullDiskIsNotSaidToHoldWhatItLacks) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  MountDataDisk();
  const fs::path rawLog = data_ / "CHOLRaw.txt";
  fs::create_symlink(rawLog, dir.Path() / "CHOLRaw.txt");
  test::WriteFile(dir.Path() / "transfer.txt", ManyRecords(300, 20));
  tools::SocatPair pair(SOCAT_PATH, dir.Path().string());
  fs::create_symlink(pair.A(), dir.Path() / "VEXADATA" / "ports" / "COM5");
  QProcess ctl;
  StartDownload(ctl, {"download", "--port", "5", "--idle-seconds", "30"});
  // Once Start has moved the rows aside: 4 KiB, less than a record's dump and than the
  // database's first batch. The records parsed before the download stops are refused, and none
  // of them is in the raw log, which holds whole records only.
  FillDataDisk(4);
  QProcess sim;
  sim.start(METER_SIM_PATH, {"--device", QString::fromStdString(pair.B()),
                             QString::fromStdString((dir.Path() / "transfer.txt").string())});
  // The meter is left sending into a port nobody reads any more.
  EXPECT_TRUE(ctl.waitForFinished(20000));
  sim.kill();
  sim.waitForFinished(5000);
  stderrText += ctl.readAllStandardError();
  EXPECT_EQ(ctl.exitCode(), 4) << stderrText.toStdString();

  const QRegularExpression said(
      "Results not stored in the database: (\\d+)\\. Kept in the raw log [^:]*: (\\d+) / Not in "
      "the raw log, which could not be written either: (\\d+) tesselctl ends without them; store "
      "those in the raw log with: tesselctl recover --raw \\S*CHOLRaw.txt --import\n");
  const auto match = said.match(QString::fromUtf8(stderrText));
  ASSERT_TRUE(match.hasMatch()) << stderrText.toStdString();
  const int refused = match.captured(1).toInt(), kept = match.captured(2).toInt();
  EXPECT_EQ(kept + match.captured(3).toInt(), refused);
  EXPECT_GT(match.captured(3).toInt(), 0) << "the raw log is full too";

  const auto [recoverExit, missing, recoverSaid] =
      Run({"recover", "--raw", QString::fromStdString(rawLog.string())});
  EXPECT_EQ(recoverExit, 0) << recoverSaid;
  EXPECT_EQ(recoverSaid.find("damaged"), std::string::npos)
      << "whole records only: " << recoverSaid;
  EXPECT_EQ(std::count(missing.begin(), missing.end(), '\n'), 1 + kept)
      << "a title line and each refused result the raw log holds";
}

// A pulled cable is no finished transfer: what came before is stored and printed, and the exit
// says the transfer was cut.
TEST_F(DownloadTest, ALostPortIsNoFinishedTransfer) {
  auto meterEnd = std::make_unique<test::PseudoTerminal>();
  fs::create_symlink(meterEnd->Name(), dir.Path() / "VEXADATA" / "ports" / "COM5");
  QProcess ctl;
  StartDownload(ctl, {"download", "--port", "5", "--idle-seconds", "30"});
  meterEnd->Write(ManyRecords(2) + "2026-03-05 09:42\r\nID: LP-9\r\nCHOL: 5");
  QElapsedTimer timer;
  timer.start();
  while (!stderrText.contains("Processing 2 rec.") && timer.elapsed() < 10000) {
    ctl.waitForReadyRead(100);
    stderrText += ctl.readAllStandardError();
  }
  meterEnd.reset();
  ASSERT_TRUE(ctl.waitForFinished(20000));
  stderrText += ctl.readAllStandardError();
  EXPECT_EQ(ctl.exitCode(), 5) << stderrText.toStdString();
  EXPECT_TRUE(stderrText.contains("Port lost: ")) << stderrText.toStdString();
  EXPECT_TRUE(stderrText.contains("tesselctl: The transfer was cut: the port was lost."));
  EXPECT_FALSE(stderrText.contains("Transfer done")) << stderrText.toStdString();
  EXPECT_EQ(ctl.readAllStandardOutput().count('\n'), 3) << "a title line and the two rows";
}

TEST_F(DownloadTest, SaysWhyItCannotDownload) {
  const QString program = QString::fromStdString((dir.Path() / "tesselctl").string());
  const auto run = [&](const QStringList& args) {
    QProcess ctl;
    ctl.start(program, args);
    EXPECT_TRUE(ctl.waitForFinished(15000));
    return std::pair(ctl.exitCode(), ctl.readAllStandardError().toStdString());
  };

  EXPECT_EQ(run({"download"}).first, 2) << "usage";
  EXPECT_EQ(run({"download", "--port", "5", "--idle-seconds", "2000000"}).first, 2)
      << "an idle time that would overflow the timer";

  const auto [noPort, noPortReason] = run({"download", "--port", "7", "--idle-seconds", "1"});
  EXPECT_EQ(noPort, 1);
  EXPECT_NE(noPortReason.find("tesselctl: Cannot open the meter's port COM7 (/dev/ttyUSB6). / The "
                              "device does not exist. Please check that the meter is connected."),
            std::string::npos)
      << noPortReason;
  EXPECT_NE(noPortReason.find("Cannot open COM 7\n"), std::string::npos) << "the port panel";

  tools::SocatPair pair(SOCAT_PATH, dir.Path().string());
  fs::create_symlink(pair.A(), dir.Path() / "VEXADATA" / "ports" / "COM5");
  const auto [quiet, quietReason] = run({"download", "--port", "5", "--idle-seconds", "1"});
  EXPECT_EQ(quiet, 3);
  EXPECT_NE(quietReason.find("No transfer within 1 seconds."), std::string::npos) << quietReason;

  // Who holds the database is said: another tesselctl, a program of the user's, or another
  // user's, which is not looked into.
  const std::string lock = (dir.Path() / "VEXADATA" / "Data" / "CHOLData1.ldb").string();
  {
    QProcess first;
    StartDownload(first, {"download", "--port", "5", "--idle-seconds", "5"});
    const auto [busy, busyReason] = run({"download", "--port", "5", "--idle-seconds", "1"});
    EXPECT_EQ(busy, 1);
    EXPECT_EQ(busyReason, "tesselctl: Another tesselctl (process " +
                              std::to_string(first.processId()) +
                              ") has the database open: wait until it ends.\n");
    first.waitForFinished(10000);
  }
  {
    const DatabaseLock running(lock);
    const auto [busy, busyReason] = run({"download", "--port", "5", "--idle-seconds", "1"});
    EXPECT_EQ(busy, 1);
    EXPECT_EQ(busyReason, "tesselctl: Your qt_tests (process " + std::to_string(::getpid()) +
                              ") has the database open: close it first. export, and recover "
                              "without --import, work beside it.\n");
  }
  if (::geteuid() != 0) return;
  // A process of nobody's holds the file root opened for it.
  test::WriteFile(lock, "");
  const int fd = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t other = ::fork();
  if (other == 0) {
    if (::setgid(65534) == 0 && ::setuid(65534) == 0 && ::flock(fd, LOCK_EX) == 0)
      (void)!::write(ready[1], "x", 1);
    ::pause();
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  const auto [busy, busyReason] = run({"download", "--port", "5", "--idle-seconds", "1"});
  ::kill(other, SIGKILL);
  ::waitpid(other, nullptr, 0);
  ::close(fd);
  ::close(ready[0]);
  ::close(ready[1]);
  EXPECT_EQ(busy, 1);
  EXPECT_EQ(busyReason, "tesselctl: The program is being run by another user, please check it!\n");
}

}  // namespace
}  // namespace tessel
