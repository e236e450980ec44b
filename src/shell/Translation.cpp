/*
 * Translates a text, giving back the English key when the lookup comes back empty.
 */
#include "shell/Translation.h"

namespace tessel {

std::string UserTexts::LangText(const std::string& text) const {
  std::string translated = translator_.Translate(text);
  return translated.empty() ? text : translated;
}

}  // namespace tessel
