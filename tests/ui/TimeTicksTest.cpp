/*
 * Checks the ticks of a time axis for four spans, from about a day to twelve years. Times travel
 * as milliseconds since the epoch in a double; At makes them from local calendar fields and When
 * turns a tick back into local time, so whole hours, days, months and years are judged in the
 * machine's own zone. Each span must give two to six ticks inside its ends.
 */
#include "ui/TimeTicks.h"

#include <gtest/gtest.h>

#include <QDateTime>

namespace tessel {
namespace {

double At(int year, int month, int day, int hour = 0, int minute = 0) {
  return static_cast<double>(
      QDateTime(QDate(year, month, day), QTime(hour, minute)).toMSecsSinceEpoch());
}

QDateTime When(const TimeTick& tick) {
  return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(tick.at));
}

TEST(TimeTicks, WholeUnitsAsTheSpanAsksLabelledWithTheFullYear) {
  const QLocale english(QLocale::English, QLocale::UnitedStates);
  const struct {
    const char* span;
    double from, to;
    bool (*whole)(const QDateTime&);
    bool withTime;
  } cases[] = {
      {"one result's day", At(2026, 1, 9, 8, 40), At(2026, 1, 10, 9, 10),
       [](const QDateTime& t) { return t.time().minute() == 0; }, true},
      {"ten days", At(2026, 1, 9, 8), At(2026, 1, 19, 20),
       [](const QDateTime& t) { return t.time() == QTime(0, 0); }, false},
      {"seven months", At(2026, 1, 9), At(2026, 8, 20),
       [](const QDateTime& t) { return t.date().day() == 1 && t.time() == QTime(0, 0); }, false},
      {"twelve years", At(2014, 5, 9), At(2026, 8, 20),
       [](const QDateTime& t) { return t.date().dayOfYear() == 1 && t.time() == QTime(0, 0); },
       false},
  };
  for (const auto& c : cases) {
    const std::vector<TimeTick> ticks = TimeTicks(c.from, c.to, english, 6);
    ASSERT_GE(ticks.size(), 2u) << c.span;
    EXPECT_LE(ticks.size(), 6u) << c.span;
    for (std::size_t i = 0; i < ticks.size(); ++i) {
      EXPECT_TRUE(c.whole(When(ticks[i]))) << c.span << ": " << ticks[i].label.toStdString();
      EXPECT_GE(ticks[i].at, c.from);
      EXPECT_LE(ticks[i].at, c.to);
      EXPECT_TRUE(ticks[i].label.contains(QString::number(When(ticks[i]).date().year())))
          << c.span << ": " << ticks[i].label.toStdString();
      // A colon gives away a time of day, which belongs in the labels of the one-day span and
      // would be noise on midnight ticks.
      EXPECT_EQ(ticks[i].label.contains(QLatin1Char(':')), c.withTime)
          << ticks[i].label.toStdString();
      if (i > 0) {
        EXPECT_NE(ticks[i].label, ticks[i - 1].label) << c.span;
      }
    }
  }
  // The span starts at 8:40. A tick every three hours would begin at 9:00 and make nine, over the
  // limit of six, while steps of four or six hours both begin at noon.
  EXPECT_EQ(
      TimeTicks(At(2026, 1, 9, 8, 40), At(2026, 1, 10, 9, 10), english, 6)[0].label.toStdString(),
      "1/9/2026 12:00 PM")
      << "the locale's date with a four-digit year";
}

}  // namespace
}  // namespace tessel
