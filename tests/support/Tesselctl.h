/*
 * Runs a copy of tesselctl as a child process, either to its end or as a download fed by
 * meter-sim. For a download, the COM5 entry is linked to one end of a socat pair before tesselctl
 * starts, and the simulator sends into the other end only after the wait for the listening
 * message. Standard error read along the way gathers in stderrText.
 */
#pragma once

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <filesystem>
#include <string>

#include "SocatPair.h"
#include "support/ProgramFolder.h"

namespace tessel::test {

// tesselctl in a program folder of its own, with a new database.
class TesselctlTest : public ::testing::Test {
 protected:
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
    // Also ends after 10 seconds or when the process has stopped, without reporting which, so the
    // caller must look into stderrText itself.
    while (!stderrText.contains("Listening COM") && timer.elapsed() < 10000 &&
           ctl.state() != QProcess::NotRunning) {
      ctl.waitForReadyRead(100);
      stderrText += ctl.readAllStandardError();
    }
  }

  // Runs tesselctl on COM5 while meter-sim sends with simArgs; its exit code and standard output.
  std::pair<int, QByteArray> Download(const QStringList& simArgs) {
    tools::SocatPair pair(SOCAT_PATH, dir.Path().string());
    const std::filesystem::path port = dir.Path() / "VEXADATA" / "ports" / "COM5";
    // create_symlink fails on an existing name, so a second download in one test needs the old
    // link gone.
    std::filesystem::remove(port);
    std::filesystem::create_symlink(pair.A(), port);
    QProcess ctl;
    StartDownload(ctl, {"download", "--port", "5", "--idle-seconds", "30"});
    EXPECT_TRUE(stderrText.contains("Listening COM 5")) << stderrText.toStdString();
    QProcess sim;
    sim.start(METER_SIM_PATH, QStringList{"--device", QString::fromStdString(pair.B())} + simArgs);
    EXPECT_TRUE(sim.waitForFinished(10000));
    EXPECT_TRUE(ctl.waitForFinished(20000));
    stderrText += ctl.readAllStandardError();
    return {ctl.exitCode(), ctl.readAllStandardOutput()};
  }

  std::string DbPath() const { return folder.DbPath(); }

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
};

}  // namespace tessel::test
