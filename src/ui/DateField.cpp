/*
 * Reads a date from typed text by trying a fixed series of formats, and words the problem when
 * none fits or the date is out of range. Date() and Check() both go through Parse() with the
 * default locale, so they agree on what counts as a date. SetDate() writes the text in the shown
 * format, which Parse() tries first. The calendar hands its pick to SetDate(), so the text stays
 * the only place the date is kept.
 */
#include "ui/DateField.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QToolButton>
#include <QWidgetAction>

#include "platform/QtText.h"
#include "shell/Translation.h"

namespace tessel {

DateField::DateField(const UserTexts& texts, QString format, QDate earliest, QDate latest,
                     QWidget* parent)
    : QWidget(parent),
      texts_(texts),
      format_(std::move(format)),
      earliest_(earliest),
      latest_(latest),
      edit_(new QLineEdit(this)),
      calendar_(new QToolButton(this)),
      problem_(new QLabel(this)) {
  // The format doubles as the hint: dd.MM.yyyy is shown as DD.MM.YYYY.
  edit_->setPlaceholderText(format_.toUpper());
  edit_->setMaxLength(40);
  // Room for the longest date of the format, month names included.
  edit_->setMinimumWidth(
      edit_->fontMetrics().horizontalAdvance(QLocale().toString(QDate(2026, 9, 28), format_)) +
      edit_->fontMetrics().averageCharWidth() * 4);
  calendar_->setArrowType(Qt::DownArrow);
  calendar_->setAccessibleName(ToQString(texts_.LangText("Choose from a calendar")));
  calendar_->setToolTip(calendar_->accessibleName());
  // A click on the arrow leaves the focus in the edit, so it does not end the editing and set off
  // Check() on a half-typed date.
  calendar_->setFocusPolicy(Qt::NoFocus);
  connect(calendar_, &QToolButton::clicked, this, [this] { ShowCalendar(); });
  problem_->setObjectName(QStringLiteral("lblDateProblem"));
  problem_->setStyleSheet(QStringLiteral("color: #b00020"));
  problem_->hide();
  // textEdited comes from the user's typing only, not from setText(), so SetDate() has to hide the
  // problem itself.
  connect(edit_, &QLineEdit::textEdited, problem_, &QLabel::hide);
  connect(edit_, &QLineEdit::editingFinished, this, [this] { Check(); });
  setFocusProxy(edit_);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(edit_);
  layout->addWidget(calendar_);
  layout->addWidget(problem_, 1);
}

// The first form that gives a valid date wins, so the order decides ambiguous input: with
// dd/MM/yyyy, "06/03/2026" is 6 March. "20260306" fails the forms with separators and is taken by
// yyyyMMdd.
QDate DateField::Parse(const QString& text, const QString& format, const QLocale& locale) {
  const QString typed = text.simplified();
  QString relaxed = format;
  relaxed.replace(QStringLiteral("dd"), QStringLiteral("d"))
      .replace(QStringLiteral("MM"), QStringLiteral("M"));
  // The long form without its weekday: "Freitag, 6. März 2026" is typed "6. März 2026".
  static const QRegularExpression kWeekday(QStringLiteral("d{4}[,\\s]*|[,\\s]*d{4}"));
  // The pattern's two halves take a weekday at the front with the separators after it, or at the
  // end with those before it; what is left must match the typed text whole.
  const QString longForm = locale.dateFormat(QLocale::LongFormat).remove(kWeekday);
  const QString numeric[] = {format, relaxed, QStringLiteral("yyyy-M-d"),
                             QStringLiteral("yyyyMMdd")};
  for (const QString& form : numeric) {
    if (const QDate date = locale.toDate(typed, form); date.isValid()) return date;
  }
  const QString named[] = {longForm,
                           QStringLiteral("d MMM yyyy"),
                           QStringLiteral("d MMMM yyyy"),
                           QStringLiteral("d. MMM yyyy"),
                           QStringLiteral("d. MMMM yyyy"),
                           QStringLiteral("MMM d, yyyy"),
                           QStringLiteral("MMMM d, yyyy")};
  // Month names in the locale's language, or in English, which every clinic reads.
  for (const QLocale& names : {locale, QLocale::c()}) {
    for (const QString& form : named) {
      if (const QDate date = names.toDate(typed, form); date.isValid()) return date;
    }
  }
  return {};
}

// Both ends of the range count as inside it. The text is parsed at each call, so nothing needs
// refreshing after an edit.
std::optional<QDate> DateField::Date() const {
  const QDate date = Parse(edit_->text(), format_, QLocale());
  if (!date.isValid() || date < earliest_ || date > latest_) return std::nullopt;
  return date;
}

// An empty text passes here although Date() gives nullopt for it; a caller that requires a date
// has to test both.
bool DateField::Check() {
  if (edit_->text().trimmed().isEmpty()) {
    problem_->hide();
    return true;
  }
  const QDate date = Parse(edit_->text(), format_, QLocale());
  QString problem;
  if (!date.isValid()) {
    problem = ToQString(texts_.LangText("Not a date: type it as %1."))
                  .arg(QLocale().toString(QDate(2026, 3, 6), format_));
  } else if (date < earliest_ || date > latest_) {
    problem =
        ToQString(texts_.LangText("Type a date from %1 to %2."))
            .arg(QLocale().toString(earliest_, format_), QLocale().toString(latest_, format_));
  } else {
    problem_->hide();
    return true;
  }
  problem_->setText(problem);
  problem_->setAccessibleName(problem);
  problem_->show();
  return false;
}

void DateField::SetDate(std::optional<QDate> date) {
  edit_->setText(date ? QLocale().toString(*date, format_) : QString());
  problem_->hide();
}

// The menu lives on the stack and exec() returns only once it has closed, so take can hold it by
// reference. The calendar is the menu's child and goes with it.
void DateField::ShowCalendar() {
  QMenu menu(this);
  auto* calendar = new QCalendarWidget(&menu);
  calendar->setDateRange(earliest_, latest_);
  // A text without a usable date leaves the calendar at its own initial selection.
  if (const auto date = Date()) calendar->setSelectedDate(*date);
  auto* action = new QWidgetAction(&menu);
  action->setDefaultWidget(calendar);
  menu.addAction(action);
  const auto take = [this, &menu](QDate date) {
    SetDate(date);
    menu.close();
  };
  // A mouse click and the Enter key arrive as different signals; both must be connected for either
  // to choose a date.
  connect(calendar, &QCalendarWidget::clicked, &menu, take);
  connect(calendar, &QCalendarWidget::activated, &menu, take);
  calendar->setFocus();
  menu.exec(mapToGlobal(edit_->geometry().bottomLeft()));
  edit_->setFocus();
}

}  // namespace tessel
