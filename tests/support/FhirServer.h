#pragma once

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QThread>
#include <filesystem>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace tessel::test {

// fhir_server.js (@medplum/fhir-router over its in-memory repository) in a process of its own,
// keeping what it holds and the requests it had in a folder; stopped when it goes. Started again
// on the same folder and port, it holds what it held.
class FhirServer {
 public:
  FhirServer(const std::filesystem::path& dir, QStringList options = {}, int port = 0)
      : dir_(dir), options_(std::move(options)) {
    std::filesystem::create_directories(dir_);
    Start(port);
  }
  ~FhirServer() { Stop(); }

  void Stop() {
    process_.kill();
    process_.waitForFinished();
  }
  // Stops it and starts it again on its port with the options given.
  void Restart(QStringList options) {
    Stop();
    options_ = std::move(options);
    Start(port_);
  }

  int Port() const { return port_; }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/fhir"; }

  // Each request it had, as logged: method, path, authorization, body, status, answer.
  std::vector<QJsonObject> Requests() const {
    std::vector<QJsonObject> requests;
    const auto log = dir_ / "requests.log";
    if (!std::filesystem::exists(log)) return requests;
    for (const QByteArray& line : QByteArray::fromStdString(ReadFile(log)).split('\n')) {
      if (!line.isEmpty()) requests.push_back(QJsonDocument::fromJson(line).object());
    }
    return requests;
  }
  // The transactions posted to it.
  std::vector<QJsonObject> Transactions() const {
    std::vector<QJsonObject> posted;
    for (const QJsonObject& request : Requests()) {
      if (request["method"] == "POST" && request["path"] == "/fhir") posted.push_back(request);
    }
    return posted;
  }
  // The resources of a type it holds.
  std::vector<QJsonObject> Resources(const QString& type) const {
    std::vector<QJsonObject> held;
    const auto state = dir_ / "state.json";
    if (!std::filesystem::exists(state)) return held;
    for (const QJsonValue value :
         QJsonDocument::fromJson(QByteArray::fromStdString(ReadFile(state))).array()) {
      if (value.toObject()["resourceType"] == type) held.push_back(value.toObject());
    }
    return held;
  }

 private:
  void Start(int port) {
    std::filesystem::remove(dir_ / "port");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("NODE_PATH", EHR_NODE_MODULES);
    process_.setProcessEnvironment(environment);
    process_.start(NODE_PATH_BIN,
                   QStringList{FHIR_SERVER, "--dir", QString::fromStdString(dir_.string()),
                               "--port", QString::number(port)} +
                       options_);
    for (int i = 0; i < 400 && !std::filesystem::exists(dir_ / "port"); ++i)
      QThread::msleep(25);
    ASSERT_TRUE(std::filesystem::exists(dir_ / "port"))
        << process_.readAllStandardError().toStdString();
    port_ = std::stoi(ReadFile(dir_ / "port"));
  }

  std::filesystem::path dir_;
  QStringList options_;
  QProcess process_;
  int port_ = 0;
};

}  // namespace tessel::test
