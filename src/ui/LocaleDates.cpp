/*
 * Builds date formats from the locale's short ones by widening each run of y to four: dd/MM/yy
 * becomes dd/MM/yyyy, and yyyy stays as it is.
 */
#include "ui/LocaleDates.h"

#include <QRegularExpression>

namespace tessel {

QString FullYearDateFormat(const QLocale& locale) {
  QString format = locale.dateFormat(QLocale::ShortFormat);
  static const QRegularExpression kYear(QStringLiteral("y+"));
  return format.replace(kYear, QStringLiteral("yyyy"));
}

QString FullYearDateTimeFormat(const QLocale& locale) {
  return FullYearDateFormat(locale) + QLatin1Char(' ') + locale.timeFormat(QLocale::ShortFormat);
}

}  // namespace tessel
