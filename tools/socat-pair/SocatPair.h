#pragma once

#include <sys/types.h>

#include <string>

namespace tessel::tools {

// Two connected pseudo-terminals made by socat, for driving a serial port without hardware.
// Whatever is written to one end is read from the other.
class SocatPair {
 public:
  // Makes the links folder/a and folder/b; throws std::runtime_error when socat does not start.
  SocatPair(const std::string& socat, const std::string& folder);
  ~SocatPair();
  SocatPair(const SocatPair&) = delete;
  SocatPair& operator=(const SocatPair&) = delete;

  const std::string& A() const { return a_; }
  const std::string& B() const { return b_; }
  // Ends socat and both pseudo-terminals with it, as pulling a meter's cable ends its port.
  void Stop();

 private:
  std::string a_;
  std::string b_;
  pid_t pid_ = -1;
};

}  // namespace tessel::tools
