/*
 * Picks one language from the locale and loads its file from the folder named after the language
 * number; Translate and Locale then answer for that choice.
 */
#include "platform/QtTranslator.h"

#include <QDir>

namespace tessel {

namespace {

// Traditional Chinese is not served by 2052 and falls through to 1033.
int LanguageFor(const QLocale& locale) {
  if (locale.language() == QLocale::Chinese && locale.script() != QLocale::TraditionalHanScript) {
    return 2052;
  }
  if (locale.language() == QLocale::German) return 1031;
  return 1033;
}

}  // namespace

QtTranslator::QtTranslator(const std::string& languagePath, const QLocale& locale) {
  const int wanted = LanguageFor(locale);
  const QString folder =
      QDir(QString::fromStdString(languagePath)).filePath(QString::number(wanted));
  if (translator_.load(QStringLiteral("TesselHB"), folder)) languageId_ = wanted;
}

// A text the loaded file lacks comes back empty, not as the English.
std::string QtTranslator::Translate(const std::string& english) const {
  return translator_.translate(kContext, english.c_str()).toStdString();
}

QLocale QtTranslator::Locale() const {
  switch (languageId_) {
    case 2052:
      return QLocale(QLocale::Chinese, QLocale::China);
    case 1031:
      return QLocale(QLocale::German, QLocale::Germany);
    default:
      return QLocale(QLocale::English, QLocale::UnitedStates);
  }
}

}  // namespace tessel
