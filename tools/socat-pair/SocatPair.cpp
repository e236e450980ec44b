/*
 * Runs socat as a child process joining two pseudo-terminals; the constructor returns once both
 * links exist, and Stop ends and reaps the child.
 */
#include "SocatPair.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace tessel::tools {

SocatPair::SocatPair(const std::string& socat, const std::string& folder)
    : a_(folder + "/a"), b_(folder + "/b") {
  const std::string endA = "pty,raw,echo=0,link=" + a_;
  const std::string endB = "pty,raw,echo=0,link=" + b_;
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::execl(socat.c_str(), socat.c_str(), endA.c_str(), endB.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Polls up to 500 times, 10 ms apart, so about 5 s.
  for (int i = 0; i < 500; ++i) {
    if (std::filesystem::exists(a_) && std::filesystem::exists(b_)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // A throwing constructor gets no destructor call, so the child is ended here.
  Stop();
  throw std::runtime_error("socat made no pseudo-terminals");
}

SocatPair::~SocatPair() {
  Stop();
}

void SocatPair::Stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

}  // namespace tessel::tools
