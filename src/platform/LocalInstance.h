#pragma once

#include <QLocalServer>
#include <QString>
#include <functional>

#include "shell/SingleInstance.h"

namespace tessel {

// The running-copy test over a local socket named after the application title and the user: the
// first copy listens; a second copy connects and asks it to bring its window forward.
class LocalInstance : public RunningCopy {
 public:
  explicit LocalInstance(const QString& applicationTitle);

  bool Raise() override;

  // Called in the first copy each time a later copy asks for the window.
  void Listen(std::function<void()> onRaise);

 private:
  QString name_;
  QLocalServer server_;
};

}  // namespace tessel
