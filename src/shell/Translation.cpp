/*
 * Turns English texts into what the user reads: LangText translates, falling back to the English,
 * and WithArguments fills in the numbered markers.
 */
#include "shell/Translation.h"

namespace tessel {

std::string UserTexts::LangText(const std::string& text) const {
  std::string translated = translator_.Translate(text);
  return translated.empty() ? text : translated;
}

std::string WithArguments(const std::string& text, std::initializer_list<std::string> arguments) {
  std::string filled;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool marker = text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' &&
                        text[i + 1] <= '9' &&
                        static_cast<std::size_t>(text[i + 1] - '1') < arguments.size();
    if (marker) {
      // Steps over the digit as well, so the loop goes on after the marker; "%10" is argument 1
      // followed by "0".
      filled += arguments.begin()[text[++i] - '1'];
    } else {
      filled += text[i];
    }
  }
  return filled;
}

}  // namespace tessel
