/*
 * Substitutes Liberation Sans for the two designed font names, then makes the first the
 * application's default at 11 pixels.
 */
#include "ui/Fonts.h"

#include <QApplication>
#include <QFont>

namespace tessel {

void ApplyDesignedFonts() {
  for (const char* designed : {"MS Sans Serif", "Arial"})
    QFont::insertSubstitution(QString::fromLatin1(designed), QStringLiteral("Liberation Sans"));
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPixelSize(11);
  QApplication::setFont(font);
}

}  // namespace tessel
