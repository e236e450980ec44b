#pragma once

#include <string>

namespace tessel {

// Looks up the current language's text for an English text; empty when there is none.
class Translator {
 public:
  virtual ~Translator() = default;
  virtual std::string Translate(const std::string& english) const = 0;
};

// The user's words: texts translated through the current language. The English text is the key; a
// text without translation is shown as it is.
class UserTexts {
 public:
  explicit UserTexts(const Translator& translator) : translator_(translator) {}

  std::string LangText(const std::string& text) const;

 private:
  const Translator& translator_;
};

}  // namespace tessel
