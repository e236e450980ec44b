#pragma once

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

  EhrError(Cause cause, const std::string& what) : std::runtime_error(what), cause_(cause) {}
  Cause GetCause() const { return cause_; }

 private:
  Cause cause_;
};

}  // namespace tessel
