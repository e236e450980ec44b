#pragma once

#include <initializer_list>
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

// The text with each marker %1 to %9 replaced by the argument of its number, in one pass, so
// that an argument's own "%2" stays as it is; a marker without an argument is left.
std::string WithArguments(const std::string& text, std::initializer_list<std::string> arguments);

}  // namespace tessel
