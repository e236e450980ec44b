#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

// Keeps every core busy with a spinning child process while it lives; none at all when idle.
class CpuLoad {
 public:
  explicit CpuLoad(bool busy) {
    if (!busy) return;
    for (long core = 0; core < sysconf(_SC_NPROCESSORS_ONLN); ++core) {
      const pid_t spinner = ::fork();
      // A program of its own: a forked copy would share our pages, and every write of ours would
      // then pay for copying one.
      if (spinner == 0) {
        ::execl("/bin/sh", "sh", "-c", "while :; do :; done", static_cast<char*>(nullptr));
        ::_exit(127);
      }
      if (spinner > 0) spinners_.push_back(spinner);
    }
  }
  ~CpuLoad() {
    for (const pid_t spinner : spinners_) {
      ::kill(spinner, SIGKILL);
      ::waitpid(spinner, nullptr, 0);
    }
  }
  CpuLoad(const CpuLoad&) = delete;
  CpuLoad& operator=(const CpuLoad&) = delete;

 private:
  std::vector<pid_t> spinners_;
};
