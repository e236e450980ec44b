#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tessel::test {

// A socket folder whose connections reach a server's Unix socket through a link that carries at
// most bytesPerSecond towards the server, as a slow line does: what it has not carried stays
// with the sender. Answers come back at once. The first cut connections break as soon as their
// first bytes came, as on a lossy line. Stops with its owner.
class SlowLink {
 public:
  SlowLink(const std::string& dir, const std::string& serverSocket, int bytesPerSecond, int cut = 0)
      : serverSocket_(serverSocket), rate_(bytesPerSecond), cut_(cut) {
    listener_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = Address(dir + "/.s.PGSQL.5432");
    if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 8) != 0)
      throw std::runtime_error("the slow link cannot listen in " + dir);
    thread_ = std::thread([this] { Run(); });
  }
  ~SlowLink() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }
  SlowLink(const SlowLink&) = delete;
  SlowLink& operator=(const SlowLink&) = delete;

 private:
  static sockaddr_un Address(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    return address;
  }

  // One connection at a time, each 20 ms at most rate/50 bytes towards the server.
  void Run() {
    using namespace std::chrono_literals;
    int client = -1, server = -1;
    while (!stop_) {
      if (client < 0) {
        pollfd wait{listener_, POLLIN, 0};
        if (::poll(&wait, 1, 50) <= 0) continue;
        client = ::accept(listener_, nullptr, nullptr);
        server = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un address = Address(serverSocket_);
        ::connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address);
      }
      std::this_thread::sleep_for(20ms);
      std::vector<char> buffer(static_cast<std::size_t>(std::max(1, rate_ / 50)));
      const ssize_t up = ::recv(client, buffer.data(), buffer.size(), MSG_DONTWAIT);
      if (up > 0 && cut_ > 0) {
        --cut_;
        ::close(client);
        ::close(server);
        client = server = -1;
        continue;
      }
      if (up > 0) ::send(server, buffer.data(), static_cast<std::size_t>(up), MSG_NOSIGNAL);
      std::vector<char> answer(1 << 16);
      ssize_t down;
      while ((down = ::recv(server, answer.data(), answer.size(), MSG_DONTWAIT)) > 0)
        ::send(client, answer.data(), static_cast<std::size_t>(down), MSG_NOSIGNAL);
      if (up == 0 || down == 0) {
        ::close(client);
        ::close(server);
        client = server = -1;
      }
    }
    if (client >= 0) {
      ::close(client);
      ::close(server);
    }
  }

  const std::string serverSocket_;
  const int rate_;
  int cut_;
  int listener_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace tessel::test
