#pragma once

#include <QLocale>
#include <QString>

namespace tessel {

// The locale's short date format with the year in four digits: "1/9/26" reads as 9 January 2026
// only to those who know the locale, and not at all in a clinic's records.
QString FullYearDateFormat(const QLocale& locale);
// That date with the locale's short time after it.
QString FullYearDateTimeFormat(const QLocale& locale);

}  // namespace tessel
