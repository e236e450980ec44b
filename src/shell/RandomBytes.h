#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace tessel {

// Fills bytes from the system's random source (getrandom), waiting for it to be seeded at boot.
// Throws std::system_error with the reason when it cannot. Any thread.
void FillRandom(std::span<unsigned char> bytes);

// count bytes from FillRandom as 2 * count lower-case hexadecimal digits: a key or an identity
// written as text. Throws as FillRandom.
std::string RandomHex(std::size_t count);

// Random bytes taken from a buffer of this thread's, filled by FillRandom a few kilobytes at a
// time: for callers that need many small pieces (an identifier per exported entry). Throws as
// FillRandom.
void TakeRandom(std::span<unsigned char> bytes);

}  // namespace tessel
