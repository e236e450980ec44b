#pragma once

#include <cstdint>
#include <functional>

namespace tessel {

// A millisecond counter that wraps at 2^32; differences are taken modulo 2^32. Called from any
// thread; never throws.
using TickSource = std::function<std::uint32_t()>;

std::uint32_t SystemTicks();

}  // namespace tessel
