#pragma once

#include <string>
#include <string_view>

namespace tessel {

// The SHA-256 digest of bytes (FIPS 180-4), as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view bytes);

}  // namespace tessel
