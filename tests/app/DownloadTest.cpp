// The headless download end to end: meter-sim writes the sample transfers into a socat pair, and
// tesselctl frames, parses, imports and prints them from a real encrypted database.

#include <gtest/gtest.h>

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
  const fs::path data = dir.Path() / "VEXADATA" / "Data";
  const fs::path kept = dir.Path() / "CHOLdata1.dat";
  fs::copy_file(data / "CHOLdata1.dat", kept);
  ASSERT_EQ(QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=512k", "tmpfs",
                                        QString::fromStdString(data.string())}),
            0);
  struct Unmount {
    fs::path at;
    ~Unmount() { QProcess::execute("umount", {"-l", QString::fromStdString(at.string())}); }
  } unmount{data};
  fs::copy_file(kept, data / "CHOLdata1.dat");
  {
    // Everything but a few pages: the first batches fit, then the disk is full.
    std::ofstream filler(data / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), block.size()) && filler.flush()) {
    }
  }
  fs::resize_file(data / "filler", fs::file_size(data / "filler") - 64 * 1024);

  std::string transfer;
  for (int i = 0; i < 200; ++i) {
    transfer += "2026-03-05 09:41\r\nID: LP-" + std::to_string(i) +
                "\r\nCHOL: 5.17 mmol/L with a remark long enough to fill pages soon\r\n\r\n";
  }
  test::WriteFile(dir.Path() / "transfer.txt", transfer);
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
  EXPECT_LE(stored + match.captured(1).toInt(), 200);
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

  const DatabaseLock running((dir.Path() / "VEXADATA" / "Data" / "CHOLData1.ldb").string());
  const auto [busy, busyReason] = run({"download", "--port", "5", "--idle-seconds", "1"});
  EXPECT_EQ(busy, 1);
  EXPECT_EQ(busyReason, "tesselctl: The program is being run by another user, please check it!\n");
}

}  // namespace
}  // namespace tessel
