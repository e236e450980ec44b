/*
 * Copies the command line, then overwrites the values of --name and --birth-date in argv itself,
 * in both the separate and the "=" form.
 */
#include "tesselctl/PrivateArguments.h"

#include <cstring>
#include <string_view>

#include "platform/QtText.h"

namespace tessel::ctl {

QStringList TakePrivateArguments(int argc, char* argv[]) {
  // Filled before anything is blanked, because blanking destroys the text in argv.
  QStringList arguments;
  for (int i = 0; i < argc; ++i)
    arguments << ToQString(argv[i]);
  const auto blank = [](char* text) { std::memset(text, 0, std::strlen(text)); };
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    for (const std::string_view option : {"--name", "--birth-date"}) {
      if (argument == option && i + 1 < argc) {
        blank(argv[i + 1]);
      } else if (argument.size() > option.size() && argument.starts_with(option) &&
                 argument[option.size()] == '=') {
        // For --name=Ann the value starts at offset 6 + 1 = 7.
        blank(argv[i] + option.size() + 1);
      }
    }
  }
  return arguments;
}

}  // namespace tessel::ctl
