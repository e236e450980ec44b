#pragma once

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace tessel {

// Serialises the writes of every log in the process.
std::mutex& RawLogLock();

// An append-only log file, open for the object's life.
class Tlog {
 public:
  // An empty name means "HB" + today's date as yyyymmdd + ".log" in the current folder.
  // Throws std::system_error when the file cannot be opened or created.
  explicit Tlog(std::string name);

  const std::string& FileName() const { return fileName_; }

  // Appends text, or its hex dump, with no line break added. Throws std::system_error on failure.
  void Write(std::string_view text, bool hexDump);

 private:
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };

  std::string fileName_;
  std::unique_ptr<std::FILE, Closer> logFile_;
};

}  // namespace tessel
