#pragma once

#include <QDate>
#include <QWidget>
#include <optional>

#include "shell/UserTextMarks.h"

class QLabel;
class QLineEdit;
class QToolButton;

namespace tessel {

class UserTexts;

// A date typed as text, or picked from a calendar beside it. What is typed is taken whole or not
// at all: in the shown format, as YYYY-MM-DD, or in the locale's long or month-name forms; a text
// that is no date in the field's range is said beside the field, never read as a nearby date.
// GUI thread only.
class DateField : public QWidget {
  TESSEL_USER_TEXTS(TesselHB)

 public:
  // format: how a date is shown, a QDate format with four-digit years.
  DateField(const UserTexts& texts, QString format, QDate earliest, QDate latest,
            QWidget* parent = nullptr);

  // The date read from the text; nullopt for an empty text and for one that is no date in the
  // range, which Check() tells apart and says.
  std::optional<QDate> Date() const;
  // Whether the text is empty or a date in the range; shows the reason beside the field if not.
  bool Check();
  void SetDate(std::optional<QDate> date);
  QLineEdit& Edit() { return *edit_; }

  // The date the text holds in format or in one of the other forms taken; invalid if none.
  static QDate Parse(const QString& text, const QString& format, const QLocale& locale);

 private:
  void ShowCalendar();

  const UserTexts& texts_;
  const QString format_;
  const QDate earliest_;
  const QDate latest_;
  QLineEdit* edit_;
  QToolButton* calendar_;
  QLabel* problem_;
};

}  // namespace tessel
