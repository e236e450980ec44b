/*
 * Places axis ticks on whole units of local time and labels them. The span picks the unit, then
 * StepFor or the year loop picks how many units lie between ticks. The start is rounded down to a
 * whole unit, and the walk goes on in calendar steps to the end. Ticks outside the range are
 * dropped, such as a first one that rounding put before it.
 */
#include "ui/TimeTicks.h"

#include <QDateTime>

#include "ui/LocaleDates.h"

namespace tessel {

namespace {

constexpr double kHour = 3600 * 1000.0;
constexpr double kDay = 24 * kHour;

// The first of the steps that gives no more than maxTicks ticks over the span; the last if none.
int StepFor(double span, double unit, std::initializer_list<int> steps, int maxTicks) {
  // The steps must be ascending and not empty. For 30 hours and 8 ticks, steps 1, 2 and 3 give 30,
  // 15 and 10, so 6 is taken, which gives 5.
  for (const int step : steps) {
    if (span / (unit * step) <= maxTicks) return step;
  }
  return *(steps.end() - 1);
}

}  // namespace

std::vector<TimeTick> TimeTicks(double from, double to, const QLocale& locale, int maxTicks) {
  const QDateTime start = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(from));
  const QDateTime end = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(to));
  const QString date = FullYearDateFormat(locale);
  const double span = to - from;
  std::vector<TimeTick> ticks;
  const auto add = [&](const QDateTime& tick, const QString& format) {
    const auto at = static_cast<double>(tick.toMSecsSinceEpoch());
    if (at >= from && at <= to) ticks.push_back({at, locale.toString(tick, format)});
  };
  if (span < 2 * kDay) {
    const int step = StepFor(span, kHour, {1, 2, 3, 6, 12}, maxTicks);
    const QString format = FullYearDateTimeFormat(locale);
    // Integer division rounds the hour down to a multiple of the step: 14:35 with step 6 starts at
    // 12:00.
    QDateTime tick(start.date(), QTime(start.time().hour() / step * step, 0));
    for (; tick <= end; tick = tick.addSecs(step * 3600))
      add(tick, format);
  } else if (span <= maxTicks * 14 * kDay) {
    // The branch's limit is maxTicks steps of 14 days, the largest offered, so a fitting step is
    // found.
    const int step = StepFor(span, kDay, {1, 2, 7, 14}, maxTicks);
    for (QDate day = start.date(); day.startOfDay() <= end; day = day.addDays(step))
      add(day.startOfDay(), date);
  } else if (span <= maxTicks * 6 * 30.5 * kDay) {
    const int step = StepFor(span, 30.5 * kDay, {1, 2, 3, 6}, maxTicks);
    // Months are rounded counting from 0: August with step 3 gives 7 / 3 * 3 + 1 = 7, so July.
    QDate month(start.date().year(), (start.date().month() - 1) / step * step + 1, 1);
    for (; month.startOfDay() <= end; month = month.addMonths(step))
      add(month.startOfDay(), date);
  } else {
    const double years = span / (365.25 * kDay);
    int step = 1;  // 1, 2, 5, 10, 20, 50, ... years
    // For 120 years and 8 ticks, 10 still gives 12 ticks, and 20 gives 6 and ends both loops.
    // maxTicks must be above zero for a step to fit.
    for (int base = 1; years / step > maxTicks; base *= 10) {
      for (const int factor : {1, 2, 5}) {
        step = factor * base;
        if (years / step <= maxTicks) break;
      }
    }
    QDate year(start.date().year() / step * step, 1, 1);
    for (; year.startOfDay() <= end; year = year.addYears(step))
      add(year.startOfDay(), date);
  }
  return ticks;
}

}  // namespace tessel
