#pragma once

#include <chrono>
#include <stdexcept>
#include <string>

namespace tessel {

// Why a message could not be delivered now; what() says it for the user, in English.
class EhrError : public std::runtime_error {
 public:
  enum class Cause {
    Unreachable,  // no connection, no answer in time, or no acknowledgement of the message
    Refused,      // a setting, certificate or key file must change before anything is sent
  };

  // retryAfter: how long the destination asked to be left alone (HTTP's Retry-After), 0 for
  // nothing asked.
  EhrError(Cause cause, const std::string& what,
           std::chrono::seconds retryAfter = std::chrono::seconds(0))
      : std::runtime_error(what), cause_(cause), retryAfter_(retryAfter) {}
  Cause GetCause() const { return cause_; }
  std::chrono::seconds RetryAfter() const { return retryAfter_; }

 private:
  Cause cause_;
  std::chrono::seconds retryAfter_;
};

}  // namespace tessel
