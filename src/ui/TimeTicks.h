#pragma once

#include <QLocale>
#include <QString>
#include <vector>

namespace tessel {

struct TimeTick {
  double at;  // milliseconds since 1970 of the local time
  QString label;
};

// The ticks of a time axis over [from, to] (milliseconds since 1970), at most maxTicks of them, at
// whole units as the span asks: hours under two days, else days, months or years. Labelled with
// the locale's date with a four-digit year, and under two days the time too.
std::vector<TimeTick> TimeTicks(double from, double to, const QLocale& locale, int maxTicks);

}  // namespace tessel
