/*
 * Drives a date field through its line edit, with keys or set text, and then compares what Date()
 * and Check() say about it. One test types over a shown date in three languages; the other tries
 * an empty text and a date past the range's end. A refused text fails both calls, while an empty
 * one passes Check() and still gives no date.
 */
#include "ui/DateField.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>

#include "shell/Translation.h"
#include "support/Keys.h"
#include "support/Scripted.h"
#include "ui/LocaleDates.h"

namespace tessel {
namespace {

using test::Key;

// In each language's own date format, a date typed over the one shown (Ctrl+A, then the keys) is
// taken whole or refused, never read as a date near it.
TEST(DateField, ATypedDateIsTakenWholeOrRefusedInEachLanguagesFormat) {
  test::MapTranslator translator;
  UserTexts texts{translator};
  // Holds the process-wide default locale, which the loop changes for each case.
  const QLocale before;
  const QLocale english(QLocale::English, QLocale::UnitedStates);
  const QLocale german(QLocale::German, QLocale::Germany);
  const QLocale chinese(QLocale::Chinese, QLocale::China);
  const struct {
    QLocale locale;
    const char* typed;
    QDate taken;  // invalid: refused
  } cases[] = {
      {english, "3/6/2026", {2026, 3, 6}},
      {english, "03/06/2026", {2026, 3, 6}},
      {english, "6 Mar 2026", {2026, 3, 6}},
      {english, "March 6, 2026", {2026, 3, 6}},
      {english, "1958-04-12", {1958, 4, 12}},
      {english, "19580412", {1958, 4, 12}},
      {english, "2/30/2026", {}},
      {english, "3/6/26", {}},
      {english, "3/6", {}},
      {english, "3/6/2026x", {}},
      {german, "06.03.2026", {2026, 3, 6}},
      {german, "6.3.2026", {2026, 3, 6}},
      {german, "6. März 2026", {2026, 3, 6}},
      {german, "6 Mar 2026", {2026, 3, 6}},
      {german, "1958-04-12", {1958, 4, 12}},
      {german, "31.04.2026", {}},
      {chinese, "2026/3/6", {2026, 3, 6}},
      {chinese, "2026年3月6日", {2026, 3, 6}},
      {chinese, "1958-04-12", {1958, 4, 12}},
      {chinese, "2026/13/1", {}},
  };
  for (const auto& c : cases) {
    QLocale::setDefault(c.locale);
    DateField field(texts, FullYearDateFormat(c.locale), QDate(1900, 1, 1), QDate(2100, 1, 1));
    // A date is shown first, so a refused text that fell back to the old value would appear as
    // 1970-01-01.
    field.SetDate(QDate(1970, 1, 1));
    QLineEdit& edit = field.Edit();
    edit.setFocus();
    Key(&edit, Qt::Key_Home);
    Key(&edit, Qt::Key_A, {}, Qt::ControlModifier);
    test::Type(&edit, QString::fromUtf8(c.typed));
    EXPECT_EQ(edit.text(), QString::fromUtf8(c.typed)) << "the keys reach the text";
    // A refused text gives an empty optional, which value_or turns into the invalid QDate that {}
    // stands for in the table: "2/30/2026" must match {}.
    const auto taken = field.Date();
    EXPECT_EQ(taken.value_or(QDate()), c.taken)
        << c.locale.name().toStdString() << " \"" << c.typed << '"';
    EXPECT_EQ(field.Check(), c.taken.isValid()) << c.typed;
  }
  // The checks above are EXPECT, not ASSERT, so a failed case still reaches this line and later
  // tests keep their locale.
  QLocale::setDefault(before);
}

TEST(DateField, AnEmptyTextIsNoDateAndADateOutOfRangeIsSaid) {
  test::MapTranslator translator;
  translator.texts = {{"Type a date from %1 to %2.", "Ein Datum von %1 bis %2 eingeben."}};
  UserTexts texts{translator};
  DateField field(texts, QStringLiteral("yyyy-MM-dd"), QDate(1900, 1, 1), QDate(2026, 1, 4));
  EXPECT_TRUE(field.Check());
  EXPECT_FALSE(field.Date());
  // Well formed but past the maximum of 2026-01-04, so only the range can refuse it.
  field.Edit().setText(QStringLiteral("2027-01-01"));
  EXPECT_FALSE(field.Check());
  EXPECT_FALSE(field.Date());
  // The label must show the translated text, with %1 and %2 filled by the range's ends in the
  // field's own format.
  EXPECT_EQ(field.findChild<QLabel*>(QStringLiteral("lblDateProblem"))->text(),
            "Ein Datum von 1900-01-01 bis 2026-01-04 eingeben.");
}

}  // namespace
}  // namespace tessel
