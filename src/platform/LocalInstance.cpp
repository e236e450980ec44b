#include "platform/LocalInstance.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QLocalSocket>
#include <cstdint>

namespace tessel {

namespace {

constexpr int kTimeoutMs = 1000;
constexpr char kRaiseRequest[] = "raise\n";

// A short, stable name for a folder: socket names are limited to about a hundred bytes.
QString FolderKey(const std::string& folder) {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (const char c : folder) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return QString::number(hash, 16);
}

// Whether the far end of a connected socket runs as this user. An abstract socket name can be taken
// by any local user: one of another user is no copy of ours, whatever it answers.
bool PeerIsThisUser(const QLocalSocket& socket) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return ::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer,
                      &size) == 0 &&
         peer.uid == ::getuid();
}

}  // namespace

LocalInstance::LocalInstance(const QString& applicationTitle, const std::string& dataRoot)
    : name_(applicationTitle + QStringLiteral(".") + QString::number(::getuid()) +
            QStringLiteral(".") + FolderKey(dataRoot)) {
  // An abstract socket name leaves no file behind when a copy crashes.
  server_.setSocketOptions(QLocalServer::AbstractNamespaceOption);
}

bool LocalInstance::Raise() {
  QLocalSocket socket;
  socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
  socket.connectToServer(name_);
  if (!socket.waitForConnected(kTimeoutMs) || !PeerIsThisUser(socket)) return false;
  socket.write(kRaiseRequest);
  socket.waitForBytesWritten(kTimeoutMs);
  socket.disconnectFromServer();
  return true;
}

void LocalInstance::Listen(std::function<void()> onRaise) {
  // Should two copies start at the same moment, the one that loses the name has already been told
  // by Raise that no copy was running; it then simply runs without answering later copies.
  if (!server_.listen(name_)) return;
  QObject::connect(&server_, &QLocalServer::newConnection, &server_, [this, onRaise] {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
      if (!PeerIsThisUser(*socket)) {
        socket->deleteLater();
        continue;
      }
      QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, onRaise] {
        if (socket->readAll().contains('\n')) onRaise();
      });
      QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
  });
}

}  // namespace tessel
