/*
 * Puts a date bar over a table and turns a chosen day into a row of that table. The button and the
 * Enter key both end in GoToDate, which asks the paged rows for a row number and the grid's model
 * for the matching cell. The two arrive separately, so they must number the same rows alike. The
 * paged rows are held by reference and must outlive the page.
 */
#include "ui/HistoryPage.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/QtText.h"
#include "shell/DateTime.h"
#include "shell/Translation.h"
#include "store/PagedRows.h"
#include "ui/LocaleDates.h"
#include "ui/ResultGridModel.h"

namespace tessel {

HistoryPage::HistoryPage(const UserTexts& texts, ResultGridModel& model, const PagedRows& rows,
                         QWidget* parent)
    : QWidget(parent), rows_(rows), grid_(new QTableView(this)), date_(new QDateEdit(this)) {
  auto* label = new QLabel(ToQString(texts.LangText("&Go to date:")), this);
  label->setBuddy(date_);
  date_->setObjectName(QStringLiteral("edtGoToDate"));
  date_->setCalendarPopup(true);
  date_->setDisplayFormat(FullYearDateFormat(QLocale()));
  date_->setDate(QDate::currentDate());
  auto* go = new QPushButton(ToQString(texts.LangText("Go")), this);
  go->setObjectName(QStringLiteral("btnGoToDate"));
  connect(go, &QPushButton::clicked, this, [this] { GoToDate(date_->date()); });
  date_->installEventFilter(this);

  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(6, 4, 6, 4);
  bar->addWidget(label);
  bar->addWidget(date_);
  bar->addWidget(go);
  bar->addStretch();
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  page->addLayout(bar);
  page->addWidget(grid_);
  // The grid connects to the model's reset here, before the handler below does. Qt calls slots in
  // the order of connection, so the handler sets the current cell after the view has cleared its
  // own.
  grid_->setModel(&model);
  // The keys move from the newest row, as they do in the result grid: without a current row the
  // first key would only make one.
  connect(&model, &QAbstractItemModel::modelReset, this, [this] {
    if (grid_->model()->rowCount() > 0) grid_->setCurrentIndex(Cell(0));
  });
}

// Enter in the date goes there, as the button does.
bool HistoryPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == date_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      GoToDate(date_->date());
      // True ends the key here; other keys go on to the date field for editing.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

QModelIndex HistoryPage::Cell(int row) const {
  return grid_->model()->index(row, 0);
}

void HistoryPage::GoToDate(QDate day) {
  const int count = grid_->model()->rowCount();
  const auto next = TryEncodeDate(day.year(), day.month(), day.day());
  if (count == 0 || !next) return;
  // With the newest row first, the first row before the following day is the newest one on the day
  // or earlier: for 9 January the limit is 10 January. A result past the end is held to the oldest
  // row, so 50 of 50 rows becomes 49.
  const int row = std::min(rows_.FirstRowBefore(*next + 1), count - 1);
  grid_->scrollTo(Cell(row), QAbstractItemView::PositionAtTop);
  grid_->setCurrentIndex(Cell(row));
  grid_->setFocus();
}

}  // namespace tessel
