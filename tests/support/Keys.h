#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

namespace tessel::test {

// A key pressed and released on the widget, as the keyboard sends it.
inline void Key(QWidget* widget, int key, const QString& text = {},
                Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(widget, &press);
  QApplication::sendEvent(widget, &release);
}

// Text typed into the widget, a key a character.
inline void Type(QWidget* widget, const QString& text) {
  for (const QChar c : text)
    Key(widget, c.toUpper().unicode(), QString(c));
}

}  // namespace tessel::test
