#pragma once

#include <sys/types.h>

#include <chrono>
#include <mutex>
#include <string>
#include <string_view>

namespace tessel {

// Serialises the writes of every log in the process.
std::mutex& RawLogLock();

// An append-only log file, kept open for the object's life. Each write reaches the file (the
// system's, not a buffer of ours) before Write returns. A file removed or renamed meanwhile is
// created again at the path by the first write 50 ms or more after the last look. Files are
// created readable by their owner only: they hold results.
class Tlog {
 public:
  // An empty name means "HB" + today's date as yyyymmdd + ".log" in the current folder.
  // Throws std::system_error (path and reason) when the file cannot be opened or created.
  explicit Tlog(std::string name);
  ~Tlog();
  Tlog(const Tlog&) = delete;
  Tlog& operator=(const Tlog&) = delete;

  const std::string& FileName() const { return fileName_; }

  // Appends text, or its hex dump, with no line break added: all of it, or nothing when the file
  // can be cut back to where it ended. Throws std::system_error on failure.
  void Write(std::string_view text, bool hexDump);

 private:
  void Open();
  bool StillAtPath() const;

  std::string fileName_;
  int fd_ = -1;
  dev_t device_ = 0;  // of the file open as fd_
  ino_t inode_ = 0;
  static constexpr std::chrono::milliseconds kCheckPeriod{50};
  std::chrono::steady_clock::time_point checked_;
};

}  // namespace tessel
