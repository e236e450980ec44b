#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessel {

// A profile file: "[section]" lines open sections, "key=value" lines give values. Names match
// without regard to letter case; a missing file, section or key reads as the default, or first
// from the file beneath when there is one. The files are read once, when the object is made;
// reads answer from that copy, and writes go to the file itself only.
class IniFile {
 public:
  static constexpr std::size_t kMaxValueLength = 2047;

  // Throws std::runtime_error "Unable to read <path>: <reason>" when the file is there but cannot
  // be read.
  explicit IniFile(std::string path);
  // Reads a key the file lacks from beneath: the site's settings under a user's. An empty
  // beneath is none.
  IniFile(std::string path, const std::string& beneath);

  const std::string& FileName() const { return path_; }

  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view defaultValue) const;
  std::int32_t ReadInteger(std::string_view section, std::string_view key,
                           std::int32_t defaultValue) const;

  // Replaces the key's value or adds it (and its section) while keeping every other line.
  // The file is replaced whole (see ReplaceFileContents). Throws std::runtime_error
  // "Unable to write to <path>: <reason>" when it cannot be written.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);

 private:
  std::vector<std::string> ReadLines(bool& crlf) const;
  std::optional<std::string> Find(std::string_view section, std::string_view key) const;

  std::string path_;
  std::vector<std::string> lines_;
  std::vector<std::string> beneath_;
};

// The integer forms of a profile value: "0x1F", "$1F", "x1F", "-$10", "42", "-3". Empty when the
// text does not convert completely or the value does not fit in 32 bits.
std::optional<std::int32_t> ParseProfileInteger(std::string_view text);

}  // namespace tessel
