/*
 * Builds a path one name at a time, looking each name up in the folder matched so far.
 */
#include "shell/CaseInsensitivePath.h"

#include <filesystem>

#include "shell/AsciiText.h"

namespace tessel {

namespace fs = std::filesystem;

namespace {

// The exact name wins; otherwise the first entry the directory yields that differs only in case.
// An unreadable or absent folder ends the loop through error, without throwing.
std::string MatchingEntry(const fs::path& folder, std::string_view name) {
  std::error_code error;
  if (fs::exists(folder / name, error)) return std::string(name);
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::string candidate = it->path().filename().string();
    if (EqualsIgnoreCase(candidate, name)) return candidate;
  }
  return std::string(name);
}

}  // namespace

std::string ResolveCaseInsensitive(std::string base,
                                   std::initializer_list<std::string_view> names) {
  fs::path path(std::move(base));
  for (const auto name : names)
    path /= MatchingEntry(path, name);
  return path.string();
}

}  // namespace tessel
