/*
 * Checks that a translator built for a locale picks a language id, and that UserTexts, which looks
 * texts up through it, gives the translation or else the text it was asked for.
 */
#include "platform/QtTranslator.h"

#include <gtest/gtest.h>

#include "support/Scripted.h"

namespace tessel {
namespace {

// Against the language files the build stages beside the program.
TEST(QtTranslator, FollowsTheLocaleAmongTheLanguageFolders) {
  // French gets id 1033 and the English words, just as the English locale does.
  const struct {
    QLocale locale;
    int id;
    const char *stop, *doesNotExist;
  } cases[] = {
      {QLocale(QLocale::Chinese, QLocale::China), 2052, "停止", "不存在！"},
      {QLocale(QLocale::German, QLocale::Austria), 1031, "Stopp", "ist nicht vorhanden!"},
      {QLocale(QLocale::French, QLocale::France), 1033, "Stop", "Doesn't Exists!"},
      {QLocale(QLocale::English, QLocale::UnitedStates), 1033, "Stop", "Doesn't Exists!"},
  };
  for (const auto& c : cases) {
    const QtTranslator translator(APP_DIR, c.locale);
    const UserTexts texts(translator);
    EXPECT_EQ(translator.LanguageId(), c.id) << c.locale.name().toStdString();
    EXPECT_EQ(texts.LangText("Stop"), c.stop);
    EXPECT_EQ(texts.LangText("Doesn't Exists!"), c.doesNotExist);
    EXPECT_EQ(texts.LangText("A text nobody translated"), "A text nobody translated");
  }
}

TEST(QtTranslator, MissingLanguageFolderMeansEnglish) {
  const QtTranslator translator("/nonexistent", QLocale(QLocale::German));
  EXPECT_EQ(translator.LanguageId(), 1033);
  // Translate reports a miss with an empty string, whereas LangText above hands back the text it
  // was given.
  EXPECT_EQ(translator.Translate("Stop"), "");
}

}  // namespace
}  // namespace tessel
