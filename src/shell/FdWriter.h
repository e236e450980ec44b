#pragma once

#include <string>
#include <string_view>

namespace tessel {

// Writes all of bytes, again after an interruption. Throws std::system_error with the reason.
void WriteAll(int fd, std::string_view bytes);

// Buffered writing to a file descriptor the caller owns and closes. One thread at a time.
class FdWriter {
 public:
  explicit FdWriter(int fd) : fd_(fd) {}

  // Throws std::system_error with the reason when the file cannot be written; then some of the
  // bytes may be written and some not.
  void Write(std::string_view bytes);
  // Writes what is buffered. Not done on destruction: a failure there could not be reported.
  void Flush();

 private:
  static constexpr std::size_t kBufferSize = 1 << 16;
  int fd_;
  std::string buffer_;
};

}  // namespace tessel
