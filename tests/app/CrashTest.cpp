// Crash safety: tesselctl is killed (SIGKILL) at random moments of a long transfer. Each time the
// database must pass its integrity check and hold whole batches only (the rows are a gap-free
// prefix of what the meter sent), and the next run must start normally.

#include <gtest/gtest.h>
#include <signal.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <filesystem>
#include <random>
#include <set>

#include "SocatPair.h"
#include "download/RawLogRecovery.h"
#include "download/RecordImport.h"
#include "store/Schema.h"
#include "store/Sqlite.h"
#include "support/ProgramFolder.h"

namespace tessel {
namespace {

namespace fs = std::filesystem;

constexpr int kRecords = 4000;

class CrashTest : public ::testing::Test {
 protected:
  CrashTest() {
    std::string transfer;
    for (int i = 1; i <= kRecords; ++i) {
      transfer += "2026-03-05 09:41\r\nID: " + std::to_string(i) +
                  "\r\nCHOL: 5.17 mmol/L\r\nHDL: 1.32 mmol/L\r\nTRIG: 1.45 mmol/L\r\n"
                  "CHOL/HDL: 3.9\r\nLDL: 3.19 mmol/L\r\nCHD: 2.1\r\n\r\n";
    }
    test::WriteFile(dir.Path() / "transfer.txt", transfer);
  }

  std::string DbPath() const { return folder.DbPath(); }

  void Start(QProcess& ctl, int idleSeconds) {
    ctl.start(QString::fromStdString((dir.Path() / "tesselctl").string()),
              {"download", "--port", "5", "--idle-seconds", QString::number(idleSeconds)});
    QElapsedTimer timer;
    timer.start();
    QByteArray err;
    while (!err.contains("Listening COM 5") && timer.elapsed() < 10000 &&
           ctl.state() != QProcess::NotRunning) {
      ctl.waitForReadyRead(50);
      err += ctl.readAllStandardError();
    }
    ASSERT_TRUE(err.contains("Listening COM 5")) << err.toStdString();
  }

  // A new line for each run: what a killed run left unread must not reach the next one.
  std::unique_ptr<tools::SocatPair> NewLine(const std::string& name) {
    const fs::path folder = dir.Path() / name;
    fs::create_directory(folder);
    auto pair = std::make_unique<tools::SocatPair>(SOCAT_PATH, folder.string());
    const fs::path port = dir.Path() / "VEXADATA" / "ports" / "COM5";
    fs::remove(port);
    fs::create_symlink(pair->A(), port);
    return pair;
  }

  // The meter numbers of the stored rows, in the order stored.
  std::vector<int> StoredIds(const std::string& table) {
    Database db(DbPath(), folder.kKey);
    Statement check(db, "PRAGMA integrity_check");
    EXPECT_TRUE(check.Step());
    EXPECT_EQ(check.Text(0), "ok");
    Statement rows(db, "SELECT fMeterID FROM " + table + " ORDER BY fID");
    std::vector<int> ids;
    while (rows.Step())
      ids.push_back(std::stoi(rows.Text(0)));
    return ids;
  }

  test::ProgramFolder folder{fs::path(APP_DIR) / "tesselctl"};
  test::TempDir& dir = folder.dir;
};

TEST_F(CrashTest, KilledDownloadsLeaveWholeBatchesAndTheNextRunStarts) {
  std::mt19937 random(20261215);
  std::uniform_int_distribution<int> killAfterMs(100, 1500);
  std::vector<int> history;
  for (int run = 0; run < 4; ++run) {
    auto pair = NewLine("killed" + std::to_string(run));
    QProcess ctl;
    Start(ctl, 30);
    QProcess sim;
    sim.start(METER_SIM_PATH, {"--device", QString::fromStdString(pair->B()), "--chunk", "1-128",
                               QString::fromStdString((dir.Path() / "transfer.txt").string())});
    QThread::msleep(static_cast<unsigned long>(killAfterMs(random)));
    ::kill(static_cast<pid_t>(ctl.processId()), SIGKILL);
    ASSERT_TRUE(ctl.waitForFinished(5000));
    sim.kill();
    sim.waitForFinished(5000);

    const std::vector<int> ids = StoredIds("Result_Log");
    for (std::size_t i = 0; i < ids.size(); ++i)
      ASSERT_EQ(ids[i], static_cast<int>(i) + 1) << "run " << run << ": a gap or a partial batch";
    std::printf("run %d: killed with %zu of %d records stored\n", run, ids.size(), kRecords);
    history.insert(history.end(), ids.begin(), ids.end());

    // The next run starts normally: the lock is stale, the database opens, Start keeps the rows.
    pair = NewLine("next" + std::to_string(run));
    QProcess next;
    Start(next, 1);
    ASSERT_TRUE(next.waitForFinished(10000));
    EXPECT_EQ(next.exitCode(), 3) << "no transfer, and no failure";
    EXPECT_EQ(StoredIds("Result_Log_His"), history) << "what the killed run stored is kept";
  }
}

// What a killed download logged but did not store comes back from the raw log, once.
TEST_F(CrashTest, RecoverAddsWhatOnlyTheRawLogKeptAndNothingTwice) {
  const std::string rawLog = (dir.Path() / "CHOLRaw.txt").string();
  const auto recover = [&](const QStringList& args) {
    QProcess ctl;
    ctl.start(QString::fromStdString((dir.Path() / "tesselctl").string()),
              QStringList{"recover", "--raw"} + args);
    EXPECT_TRUE(ctl.waitForFinished(60000));
    return std::tuple(ctl.exitCode(), ctl.readAllStandardOutput().toStdString(),
                      ctl.readAllStandardError().toStdString());
  };
  const auto stored = [&] {
    std::vector<int> ids = StoredIds("Result_Log_His");
    const std::vector<int> results = StoredIds("Result_Log");
    ids.insert(ids.end(), results.begin(), results.end());
    std::sort(ids.begin(), ids.end());
    return ids;
  };
  // Killed runs, each after the rows before were put into the history. The meter sends slowly,
  // so that each is killed in the middle of the transfer.
  for (const int killAfterMs : {300, 500, 700}) {
    auto pair = NewLine("killed" + std::to_string(killAfterMs));
    QProcess ctl;
    Start(ctl, 30);
    QProcess sim;
    sim.start(METER_SIM_PATH,
              {"--device", QString::fromStdString(pair->B()), "--chunk", "1-128", "--pace-ms", "1",
               QString::fromStdString((dir.Path() / "transfer.txt").string())});
    QThread::msleep(killAfterMs);
    ::kill(static_cast<pid_t>(ctl.processId()), SIGKILL);
    ASSERT_TRUE(ctl.waitForFinished(5000));
    sim.kill();
    sim.waitForFinished(5000);
  }
  std::vector<int> logged;
  for (const TMeterRecord& record : ReadRawLog(test::ReadFile(rawLog)).records)
    logged.push_back(std::stoi(TextAfterLabel(record.IdLine, "ID:")));
  std::sort(logged.begin(), logged.end());
  const std::vector<int> before = stored();
  std::printf("%zu records logged, %zu stored\n", logged.size(), before.size());

  // A copy cut short is read up to its last whole record, the cut one said; a file that is no
  // raw log is refused and changes nothing.
  const std::string log = test::ReadFile(rawLog);
  test::WriteFile(dir.Path() / "cut.txt", log.substr(0, log.size() - 20));
  const auto [cutExit, cutOut, cutErr] =
      recover({QString::fromStdString((dir.Path() / "cut.txt").string())});
  EXPECT_EQ(cutExit, 0) << cutErr;
  EXPECT_EQ(cutErr.rfind("tesselctl: skipped a damaged part of the raw log, lines ", 0), 0u)
      << cutErr;
  const auto [foreignExit, foreignOut, foreignErr] =
      recover({QString::fromStdString((dir.Path() / "transfer.txt").string()), "--import"});
  EXPECT_EQ(foreignExit, 1);
  EXPECT_EQ(foreignErr.rfind("tesselctl: The file is no raw log of TesselHB: a hex pair was", 0),
            0u)
      << foreignErr;
  EXPECT_EQ(stored(), before);

  const auto [exitCode, listed, said] = recover({QString::fromStdString(rawLog), "--import"});
  EXPECT_EQ(exitCode, 0) << said;
  EXPECT_EQ(static_cast<std::size_t>(std::count(listed.begin(), listed.end(), '\n')),
            1 + logged.size() - before.size())
      << "a title line and each record the database lacked";
  EXPECT_EQ(stored(), logged) << "the database holds exactly the records of the raw log";

  const auto [againExit, again, againSaid] = recover({QString::fromStdString(rawLog)});
  EXPECT_EQ(againExit, 0);
  EXPECT_EQ(again, "ID\tDate\tTime\tCHOL\tHDL\tTRIG\tLDL\tCHOL/HDL\tCHD\n");
  EXPECT_EQ(againSaid,
            std::to_string(logged.size()) + " records in the raw log, 0 not in the database.\n");
}

}  // namespace
}  // namespace tessel
