#pragma once

#include <QLocalServer>
#include <QString>
#include <functional>
#include <string>

#include "shell/SingleInstance.h"

namespace tessel {

// The running-copy test over a local socket named after the application title, the user and the
// data folder (what the database lock protects): the first copy listens; a second copy of the same
// user on the same data folder connects and asks it to bring its window forward.
class LocalInstance : public RunningCopy {
 public:
  LocalInstance(const QString& applicationTitle, const std::string& dataRoot);

  bool Raise() override;

  // Called in the first copy each time a later copy asks for the window.
  void Listen(std::function<void()> onRaise);

 private:
  QString name_;
  QLocalServer server_;
};

}  // namespace tessel
