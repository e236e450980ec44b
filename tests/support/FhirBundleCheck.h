#pragma once

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <map>
#include <string>

#include "support/TempDir.h"

namespace tessel::test {

// Runs the independent R4 validator (installed by ./tessel test) on a bundle file: its findings
// are the failure's message.
inline void ExpectValidFhir(const std::string& path) {
  QProcess validator;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("NODE_PATH", FHIR_NODE_MODULES);
  validator.setProcessEnvironment(environment);
  validator.start(NODE_PATH_BIN, {FHIR_VALIDATE, QString::fromStdString(path)});
  ASSERT_TRUE(validator.waitForFinished(60000));
  EXPECT_EQ(validator.exitCode(), 0) << validator.readAllStandardOutput().toStdString()
                                     << validator.readAllStandardError().toStdString()
                                     << " (./tessel test installs the validator)";
}

inline QJsonObject ReadBundle(const std::string& path) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(ReadFile(path))).object();
}

// The bundle's resources of a type, by their entries' names.
inline std::map<QString, QJsonObject> Resources(const QJsonObject& bundle, const char* type) {
  std::map<QString, QJsonObject> found;
  for (const QJsonValue entry : bundle["entry"].toArray()) {
    const QJsonObject resource = entry["resource"].toObject();
    if (resource["resourceType"] == type) found[entry["fullUrl"].toString()] = resource;
  }
  return found;
}

}  // namespace tessel::test
