/*
 * Kernel randomness reaches callers directly, as hexadecimal text, or in small pieces through a
 * per-thread pool; all three ways rest on FillRandom, whose exceptions pass through to the caller.
 */
#include "shell/RandomBytes.h"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <system_error>
#include <vector>

namespace tessel {

void FillRandom(std::span<unsigned char> bytes) {
  while (!bytes.empty()) {
    const ssize_t got = ::getrandom(bytes.data(), bytes.size(), 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw std::system_error(errno, std::generic_category(), "getrandom");
    // getrandom may deliver fewer bytes than asked, so the loop goes on with the part still
    // unfilled.
    bytes = bytes.subspan(static_cast<std::size_t>(got));
  }
}

std::string RandomHex(std::size_t count) {
  std::vector<unsigned char> bytes(count);
  FillRandom(bytes);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * count);
  for (const unsigned char byte : bytes) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

void TakeRandom(std::span<unsigned char> bytes) {
  thread_local std::array<unsigned char, 4096> pool;
  thread_local std::size_t used = pool.size();
  while (!bytes.empty()) {
    if (used == pool.size()) {
      FillRandom(pool);
      // Reset only once the fill has succeeded: if FillRandom throws, the pool still counts as
      // spent and the next call fills it anew.
      used = 0;
    }
    const std::size_t n = std::min(bytes.size(), pool.size() - used);
    std::copy_n(pool.begin() + static_cast<std::ptrdiff_t>(used), n, bytes.begin());
    // What was handed out is not kept.
    std::fill_n(pool.begin() + static_cast<std::ptrdiff_t>(used), n, 0);
    used += n;
    bytes = bytes.subspan(n);
  }
}

}  // namespace tessel
