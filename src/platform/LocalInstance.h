#pragma once

#include <QLocalServer>
#include <QString>
#include <functional>
#include <string>

#include "shell/SingleInstance.h"

namespace tessel {

// The running-copy test over a local socket named after the application title, the user and the
// data folder (what the database lock protects): the first copy listens; a second copy of the same
// user on the same data folder connects and asks it to bring its window forward. Both ends check
// that the other runs as the same user: a process of another user that took the name is never
// taken for a running copy. GUI thread only; nothing throws: a socket that cannot be used counts
// as no running copy.
class LocalInstance : public RunningCopy {
 public:
  LocalInstance(const QString& applicationTitle, const std::string& dataRoot);

  // False also when the name's holder runs as another user.
  bool Raise() override;
  const QString& Name() const { return name_; }

  // Called in the first copy each time a later copy asks for the window.
  void Listen(std::function<void()> onRaise);

 private:
  QString name_;
  QLocalServer server_;
};

}  // namespace tessel
