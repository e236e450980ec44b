#pragma once

#include <chrono>
#include <functional>

namespace tessel::bench {

// How long the work took, in seconds of the steady clock.
inline double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace tessel::bench
