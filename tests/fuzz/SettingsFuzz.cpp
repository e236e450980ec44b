// libFuzzer target over the settings file: the input is a settings file as a user or an editor
// may leave it; its first byte picks one of the program's keys, which is written with a value the
// program could write. Afterwards the written key reads back that value, every other key reads as
// before, and reading the file again gives the same values.
// Run briefly by ./tessel test.

#include <strings.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "shell/IniFile.h"

namespace {

using namespace tessel;

void Require(bool condition) {
  if (!condition) std::abort();
}

struct Key {
  const char* section;
  const char* name;
};

// The keys the program reads, in sections of other letter cases too, and a key of no section.
constexpr Key kKeys[] = {
    {"APPEARANCE", "Title"},  {"APPEARANCE", "Icon"},   {"LANGUAGE", "LanguageID"},
    {"COMM", "Port"},         {"COMM", "BaudRate"},     {"comm", "parity"},
    {"DATABASE", "Password"}, {"Database", "password"}, {"Extra", "Keep"},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static const std::string path = (std::filesystem::temp_directory_path() /
                                   ("settings-fuzz-" + std::to_string(::getpid()) + ".ini"))
                                      .string();
  if (size == 0) return 0;
  const Key& written = kKeys[bytes[0] % std::size(kKeys)];
  const std::string value = "v" + std::to_string(size) + "x" + std::to_string(bytes[0]);
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes) + 1, static_cast<std::streamsize>(size - 1));
  }
  constexpr char kNone[] = "\x01none";
  std::string before[std::size(kKeys)];
  {
    const IniFile ini(path);
    for (std::size_t k = 0; k < std::size(kKeys); ++k)
      before[k] = ini.ReadString(kKeys[k].section, kKeys[k].name, kNone);
  }
  IniFile(path).WriteString(written.section, written.name, value);
  const IniFile after(path);
  for (std::size_t k = 0; k < std::size(kKeys); ++k) {
    const Key& key = kKeys[k];
    const std::string now = after.ReadString(key.section, key.name, kNone);
    const bool same = ::strcasecmp(key.section, written.section) == 0 &&
                      ::strcasecmp(key.name, written.name) == 0;
    Require(same ? now == value : now == before[k]);
  }
  return 0;
}
