/*
 * Sets TZ for an object's lifetime and restores the earlier state on destruction, so overlapping
 * objects must end in reverse order.
 */
#pragma once

#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

namespace tessel::test {

// The computer's time zone for one test.
class TimeZone {
 public:
  explicit TimeZone(const char* zone) {
    // Copied into a string because setenv may invalidate the pointer getenv returned.
    if (const char* old = getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~TimeZone() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  TimeZone(const TimeZone&) = delete;
  TimeZone& operator=(const TimeZone&) = delete;

 private:
  std::optional<std::string> old_;
};

}  // namespace tessel::test
