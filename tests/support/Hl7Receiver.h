#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <QThread>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace tessel::test {

// The HL7 receivers of the tests, each in a process of its own: the test's folder says what each
// took.

// The lines a process printed, or a file holds, one by one.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// A receiver of the tests in a process of its own, keeping what it takes in a folder (its
// received.log and a file per key); stopped when it goes.
class ReceiverProcess {
 public:
  explicit ReceiverProcess(const std::filesystem::path& store) : store_(store) {
    std::filesystem::create_directories(store_);
  }
  ~ReceiverProcess() {
    process_.kill();
    process_.waitForFinished();
  }

  int Port() const { return port_; }
  // "MSH-10 answer" of each message, in arrival order.
  std::vector<std::string> Log() const {
    return Lines(std::filesystem::exists(store_ / "received.log")
                     ? test::ReadFile(store_ / "received.log")
                     : std::string());
  }
  // The message kept under the key, read back field by field by python3-hl7.
  std::vector<std::string> Fields(const std::string& key, const std::vector<std::string>& paths) {
    QProcess read;
    QStringList arguments{HL7_READ, QString::fromStdString((store_ / (key + ".hl7")).string())};
    for (const std::string& path : paths)
      arguments << QString::fromStdString(path);
    read.start("/usr/bin/python3", arguments);
    EXPECT_TRUE(read.waitForFinished(10000));
    return Lines(read.readAllStandardOutput().toStdString());
  }

 protected:
  // Waits for the file the receiver writes once it listens.
  void AwaitFile(const std::filesystem::path& file) {
    for (int i = 0; i < 200 && !std::filesystem::exists(file); ++i)
      QThread::msleep(50);
    EXPECT_TRUE(std::filesystem::exists(file)) << process_.readAllStandardError().toStdString();
  }

  std::filesystem::path store_;
  QProcess process_;
  int port_ = 0;
};

// hl7_receiver.py (python3-hl7) on a loopback port.
class Receiver : public ReceiverProcess {
 public:
  // port 0: one the system chooses.
  explicit Receiver(const std::filesystem::path& store, const QStringList& options = {},
                    int port = 0)
      : ReceiverProcess(store) {
    std::filesystem::remove(store_ / "port");
    process_.start(
        "/usr/bin/python3",
        QStringList{HL7_RECEIVER, "--port-file", QString::fromStdString((store_ / "port").string()),
                    "--store", QString::fromStdString(store_.string()), "--port",
                    QString::number(port)} +
            options);
    AwaitFile(store_ / "port");
    port_ =
        std::filesystem::exists(store_ / "port") ? std::stoi(test::ReadFile(store_ / "port")) : 0;
  }
};

}  // namespace tessel::test
