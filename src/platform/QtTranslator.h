#pragma once

#include <QLocale>
#include <QTranslator>
#include <string>

#include "shell/Translation.h"

namespace tessel {

// Translations from the Qt Linguist files in the language folders beside the program: "2052"
// (Simplified Chinese), "1031" (German) and "1033" (English). The language follows the user's
// locale among the folders present; English otherwise. A missing or damaged file means English;
// nothing throws. GUI thread only.
class QtTranslator : public Translator {
 public:
  static constexpr char kContext[] = "TesselHB";

  QtTranslator(const std::string& languagePath, const QLocale& locale);

  std::string Translate(const std::string& english) const override;
  // The language in force: 1033, 2052 or 1031.
  int LanguageId() const { return languageId_; }
  QLocale Locale() const;

 private:
  QTranslator translator_;
  int languageId_ = 1033;
};

}  // namespace tessel
