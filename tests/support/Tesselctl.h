#pragma once

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "SocatPair.h"
#include "support/ProgramFolder.h"

namespace tessel::test {

// tesselctl in a program folder of its own, with a new database.
class Tesselctl {
 public:
  struct Finished {
    int exitCode;
    std::string out, err;
  };

  QString Program() const { return QString::fromStdString((dir.Path() / "tesselctl").string()); }

  // Runs a command to its end, in the C locale.
  Finished Run(const QStringList& args) {
    QProcess ctl;
    Prepare(ctl);
    ctl.start(Program(), args);
    EXPECT_TRUE(ctl.waitForFinished(60000)) << args.join(' ').toStdString();
    return {ctl.exitCode(), ctl.readAllStandardOutput().toStdString(),
            ctl.readAllStandardError().toStdString()};
  }

  // Starts tesselctl and waits until it listens.
  void StartDownload(QProcess& ctl, const QStringList& args) {
    Prepare(ctl);
    ctl.start(Program(), args);
    QElapsedTimer timer;
    timer.start();
    const qsizetype before = stderrText.size();
    while (stderrText.indexOf("Listening COM", before) < 0 && timer.elapsed() < 10000 &&
           ctl.state() != QProcess::NotRunning) {
      ctl.waitForReadyRead(100);
      stderrText += ctl.readAllStandardError();
    }
  }

  // Starts tesselctl download on COM5, a pseudo-terminal, and waits until it listens.
  void Listen() {
    pair_.emplace(SOCAT_PATH, dir.Path().string());
    const std::filesystem::path port = dir.Path() / "VEXADATA" / "ports" / "COM5";
    std::filesystem::remove(port);
    std::filesystem::create_symlink(pair_->A(), port);
    ctl_ = std::make_unique<QProcess>();
    StartDownload(*ctl_, {"download", "--port", "5", "--idle-seconds", "30"});
    EXPECT_TRUE(stderrText.contains("Listening COM 5")) << stderrText.toStdString();
  }
  // meter-sim sends with simArgs to the listening download.
  void Send(const QStringList& simArgs) {
    sim_ = std::make_unique<QProcess>();
    sim_->start(METER_SIM_PATH,
                QStringList{"--device", QString::fromStdString(pair_->B())} + simArgs);
  }
  // The download's exit code and standard output, once both ends are done.
  std::pair<int, QByteArray> Finish() {
    EXPECT_TRUE(sim_->waitForFinished(10000));
    EXPECT_TRUE(ctl_->waitForFinished(20000));
    stderrText += ctl_->readAllStandardError();
    const std::pair<int, QByteArray> done{ctl_->exitCode(), ctl_->readAllStandardOutput()};
    sim_.reset();
    ctl_.reset();
    pair_.reset();
    return done;
  }
  // Runs tesselctl on COM5 while meter-sim sends with simArgs; its exit code and standard output.
  std::pair<int, QByteArray> Download(const QStringList& simArgs) {
    Listen();
    Send(simArgs);
    return Finish();
  }

  // The three-record sample of two meters downloaded and Jürgen Müller (MRN-0042) registered, as
  // the EHR's tests begin.
  void DownloadSampleAndRegisterJuergen() {
    const auto [exitCode, printed] = Download({QString(SAMPLES_DIR) + "/transfer-3.txt"});
    ASSERT_EQ(exitCode, 0) << stderrText.toStdString();
    ASSERT_EQ(Run({"patients", "add", "--identifier", "MRN-0042", "--name", "Jürgen Müller",
                   "--birth-date", "1970-03-05", "--gender", "male"})
                  .exitCode,
              0);
  }

  std::string DbPath() const { return folder.DbPath(); }

  // Every file of the data folder in which the text occurs.
  std::set<std::string> DataFilesHolding(const std::string& text) const {
    std::set<std::string> found;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(dir.Path() / "VEXADATA")) {
      if (!entry.is_regular_file()) continue;
      if (ReadFile(entry.path().string()).find(text) != std::string::npos)
        found.insert(entry.path().filename().string());
    }
    return found;
  }

  ProgramFolder folder{std::filesystem::path(APP_DIR) / "tesselctl"};
  // Refers into folder, which must therefore be declared first.
  TempDir& dir = folder.dir;
  QByteArray stderrText;

 private:
  static void Prepare(QProcess& ctl) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LC_ALL overrides the other locale variables, so the output does not vary with the machine's
    // language.
    environment.insert("LC_ALL", "C");
    ctl.setProcessEnvironment(environment);
  }

  std::optional<tools::SocatPair> pair_;
  std::unique_ptr<QProcess> ctl_;
  std::unique_ptr<QProcess> sim_;
};

// A test with tesselctl in a program folder of its own.
class TesselctlTest : public ::testing::Test, public Tesselctl {
 protected:
  using Tesselctl::Run;  // not the test's own
};

}  // namespace tessel::test
