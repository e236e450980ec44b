#pragma once

#include <optional>
#include <string>

namespace tessel {

// The connection string names the database file and its password, with the other properties the
// database has always been opened with. It is never logged or shown: it holds the password.
std::string BuildConnectionString(const std::string& path, const std::string& password);

struct ConnectionTarget {
  std::string path;
  std::string password;
};

// The file and the password of a string made by BuildConnectionString; nothing when it is not one.
std::optional<ConnectionTarget> ParseConnectionString(const std::string& text);

}  // namespace tessel
