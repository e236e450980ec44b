/*
 * Stacks two result grids under one bar and moves the first of them to a typed date. That grid
 * shows model, but the date is searched for in rows_, and the index found there is used as a row
 * of the grid, so both must hold the same rows in the same order. The button and the Enter key
 * both lead through GoToTypedDate to GoToDate. AddClinic adds the switch that turns the stack and
 * disables the date with its button. The model's reset and the date search share note_, each
 * replacing what the other wrote there.
 */
#include "ui/HistoryPage.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/QtText.h"
#include "shell/DateTime.h"
#include "shell/Translation.h"
#include "store/PagedRows.h"
#include "ui/ClinicChoice.h"
#include "ui/DateField.h"
#include "ui/LocaleDates.h"
#include "ui/ResultGridModel.h"

namespace tessel {

HistoryPage::HistoryPage(const UserTexts& texts, ResultGridModel& model, const PagedRows& rows,
                         QWidget* parent)
    : QWidget(parent),
      texts_(texts),
      rows_(rows),
      grid_(new QTableView(this)),
      clinicGrid_(new QTableView(this)),
      grids_(new QStackedWidget(this)),
      date_(new DateField(texts, FullYearDateFormat(QLocale()), QDate(1900, 1, 1),
                          QDate(9999, 12, 31), this)),
      note_(new QLabel(this)) {
  auto* label = new QLabel(ToQString(texts.LangText("&Go to date:")), this);
  label->setBuddy(date_);
  date_->Edit().setObjectName(QStringLiteral("edtGoToDate"));
  // The label's text without its shortcut mark and colon: "&Go to date:" is read out as "Go to
  // date".
  date_->Edit().setAccessibleName(label->text().remove(QLatin1Char('&')).remove(QLatin1Char(':')));
  date_->SetDate(QDate::currentDate());
  go_ = new QPushButton(ToQString(texts.LangText("Go")), this);
  go_->setObjectName(QStringLiteral("btnGoToDate"));
  connect(go_, &QPushButton::clicked, this, [this] { GoToTypedDate(); });
  date_->Edit().installEventFilter(this);
  note_->setObjectName(QStringLiteral("lblHistoryNote"));

  auto* bar = bar_ = new QHBoxLayout;
  bar->setContentsMargins(6, 4, 6, 4);
  bar->addWidget(label);
  bar->addWidget(date_);
  bar->addWidget(go_);
  bar->addWidget(note_);
  bar->addStretch();
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  page->addLayout(bar);
  grids_->addWidget(grid_);
  grids_->addWidget(clinicGrid_);
  clinicGrid_->setObjectName(QStringLiteral("ClinicHistoryGrid"));
  page->addWidget(grids_);
  grid_->setModel(&model);
  // The keys move from the newest row, as they do in the result grid: without a current row the
  // first key would only make one.
  connect(&model, &QAbstractItemModel::modelReset, this, [this] {
    // An empty model has no cell to make current and gets the note instead. With rows the note is
    // cleared, even one that GoToDate left there.
    const bool empty = grid_->model()->rowCount() == 0;
    if (!empty) grid_->setCurrentIndex(Cell(0));
    note_->setText(empty ? ToQString(texts_.LangText("No results have been put aside yet."))
                         : QString());
  });
}

// Enter in the date goes there, as the button does.
bool HistoryPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &date_->Edit() && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      GoToTypedDate();
      // True ends the key's way here, so the field does not handle it as well.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void HistoryPage::AddClinic(std::function<void(bool clinic)> chosen) {
  auto show = [this, chosen = std::move(chosen)](bool clinic) {
    // The indexes follow the order in which the constructor added the grids to the stack.
    grids_->setCurrentIndex(clinic ? 1 : 0);
    // The date is looked for among this workstation's rows only.
    date_->setEnabled(!clinic);
    go_->setEnabled(!clinic);
    note_->setVisible(!clinic);
    chosen(clinic);
  };
  clinic_ = std::make_unique<ClinicChoice>(texts_, *this, *bar_, QStringLiteral("History"),
                                           std::move(show));
}

bool HistoryPage::ShowsClinic() const {
  // Until AddClinic has run there is no choice to ask, and the answer is false.
  return clinic_ && clinic_->ShowsClinic();
}

void HistoryPage::ShowClinicFailure(const std::string& reason) {
  if (clinic_) clinic_->ShowFailure(reason);
}

QModelIndex HistoryPage::Cell(int row) const {
  return grid_->model()->index(row, 0);
}

void HistoryPage::GoToTypedDate() {
  if (!date_->Check()) return;
  if (const auto day = date_->Date()) GoToDate(*day);
}

void HistoryPage::GoToDate(QDate day) {
  const int count = grid_->model()->rowCount();
  const auto next = TryEncodeDate(day.year(), day.month(), day.day());
  if (count == 0 || !next) return;
  // Adding 1 gives the midnight that ends the day, so results from any hour of it count. For 9
  // January the search is for the first row before 10 January 00:00, which with the newest first
  // is the latest one of the 9th or earlier.
  const int found = rows_.FirstRowBefore(*next + 1);
  note_->setText(found < count
                     ? QString()
                     : ToQString(texts_.LangText("Nothing was measured on or before %1; the oldest "
                                                 "result is shown."))
                           .arg(QLocale().toString(day, FullYearDateFormat(QLocale()))));
  // A search without a match gives an index past the end: with 5 rows, 5 becomes 4, the oldest
  // row.
  const int row = std::min(found, count - 1);
  grid_->scrollTo(Cell(row), QAbstractItemView::PositionAtTop);
  grid_->setCurrentIndex(Cell(row));
  grid_->setFocus();
}

}  // namespace tessel
