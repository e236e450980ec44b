#include "shell/IniFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "shell/AsciiText.h"
#include "shell/FileReplace.h"

namespace tessel {

namespace {

constexpr std::string_view kBlanks = " \t";

std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// The section name of a "[name]" line, or nothing for other lines.
std::optional<std::string_view> SectionName(std::string_view line) {
  const auto trimmed = Trim(line);
  if (trimmed.size() < 2 || trimmed.front() != '[') return std::nullopt;
  const auto close = trimmed.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return Trim(trimmed.substr(1, close - 1));
}

struct KeyValue {
  std::string_view key;
  std::string_view value;
};

std::optional<KeyValue> SplitKeyValue(std::string_view line) {
  // A CR that ends a line of a file of LF ends is kept in the file, not read into the value.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const auto equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return KeyValue{Trim(line.substr(0, equals)), Trim(line.substr(equals + 1))};
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::int32_t> ParseProfileInteger(std::string_view text) {
  bool negative = false;
  bool hex = false;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    hex = true;
  } else {
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
      negative = text[0] == '-';
      text.remove_prefix(1);
    }
    if (!text.empty() && (text[0] == '$' || text[0] == 'x' || text[0] == 'X')) {
      text.remove_prefix(1);
      hex = true;
    }
  }
  if (text.empty()) return std::nullopt;
  // Hexadecimal covers all 32 bits (FFFFFFFF is -1); decimal must lie within the signed range.
  const std::uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
  std::uint64_t value = 0;
  for (const char c : text) {
    const int digit = hex ? HexDigit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
    if (digit < 0) return std::nullopt;
    value = value * (hex ? 16 : 10) + static_cast<unsigned>(digit);
    if (value > limit) return std::nullopt;
  }
  const auto bits = static_cast<std::uint32_t>(negative ? 0 - value : value);
  return static_cast<std::int32_t>(bits);
}

IniFile::IniFile(std::string path) : path_(std::move(path)) {
  bool crlf = true;
  lines_ = ReadLines(crlf);
}

IniFile::IniFile(std::string path, const std::string& beneath) : IniFile(std::move(path)) {
  if (!beneath.empty()) beneath_ = IniFile(beneath).lines_;
}

// A missing file has no lines; a file that is there but cannot be read is an error, or its
// defaults (a public database key among them) would silently take its place.
std::vector<std::string> IniFile::ReadLines(bool& crlf) const {
  std::vector<std::string> lines;
  crlf = true;
  const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) return lines;
  std::string text;
  int error = fd < 0 ? errno : 0;
  for (char buffer[4096]; error == 0;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error = errno;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  if (fd >= 0) ::close(fd);
  if (error != 0) {
    throw std::runtime_error("Unable to read " + path_ + ": " + std::strerror(error));
  }
  // The first line tells the file's line ends. In a file of LF ends, a CR before one belongs to
  // the value and is written back with it.
  const auto firstEnd = text.find('\n');
  if (!text.empty())
    crlf = firstEnd != std::string::npos && firstEnd > 0 && text[firstEnd - 1] == '\r';
  for (std::size_t start = 0; start < text.size();) {
    auto end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (crlf && !line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  return lines;
}

std::optional<std::string> IniFile::Find(std::string_view section, std::string_view key) const {
  for (const auto* lines : {&lines_, &beneath_}) {
    bool inSection = false;
    for (const auto& line : *lines) {
      if (const auto name = SectionName(line)) {
        inSection = EqualsIgnoreCase(*name, section);
      } else if (inSection) {
        const auto pair = SplitKeyValue(line);
        if (pair && EqualsIgnoreCase(pair->key, key))
          return std::string(pair->value.substr(0, kMaxValueLength));
      }
    }
  }
  return std::nullopt;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
  return Find(section, key).value_or(std::string(defaultValue));
}

std::int32_t IniFile::ReadInteger(std::string_view section, std::string_view key,
                                  std::int32_t defaultValue) const {
  return ParseProfileInteger(ReadString(section, key, "")).value_or(defaultValue);
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  bool crlf = true;
  auto lines = ReadLines(crlf);
  const std::string entry = std::string(key) + "=" + std::string(value);

  // Find the section, the key inside it, and the line after the section's last non-blank line.
  std::optional<std::size_t> sectionEnd;
  bool inSection = false;
  bool written = false;
  for (std::size_t i = 0; i < lines.size() && !written; ++i) {
    if (const auto name = SectionName(lines[i])) {
      if (inSection) break;
      inSection = EqualsIgnoreCase(*name, section);
      if (inSection) sectionEnd = i + 1;
    } else if (inSection) {
      const auto pair = SplitKeyValue(lines[i]);
      if (pair && EqualsIgnoreCase(pair->key, key)) {
        lines[i] = entry;
        written = true;
      } else if (!Trim(lines[i]).empty()) {
        sectionEnd = i + 1;
      }
    }
  }
  if (!written && sectionEnd) {
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*sectionEnd), entry);
  } else if (!written) {
    lines.push_back("[" + std::string(section) + "]");
    lines.push_back(entry);
  }

  std::string text;
  const char* eol = crlf ? "\r\n" : "\n";
  for (const auto& line : lines)
    text += line + eol;
  ReplaceFileContents(path_, text);
  lines_ = std::move(lines);
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
  WriteString(section, key, std::to_string(value));
}

}  // namespace tessel
