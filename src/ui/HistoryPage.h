#pragma once

#include <QModelIndex>
#include <QWidget>

#include "shell/UserTextMarks.h"

class QDateEdit;
class QTableView;

namespace tessel {

class PagedRows;
class ResultGridModel;
class UserTexts;

// The History page: the history grid over every row put aside, newest measurement first, and a
// date to go to in it. GUI thread only.
class HistoryPage : public QWidget {
  TESSEL_USER_TEXTS(TesselHB)

 public:
  HistoryPage(const UserTexts& texts, ResultGridModel& model, const PagedRows& rows,
              QWidget* parent = nullptr);

  QTableView& Grid() { return *grid_; }
  // Selects the newest row measured on the day or before it, or else the oldest row, and shows it
  // at the top of the grid.
  void GoToDate(QDate day);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // A row's first cell.
  QModelIndex Cell(int row) const;

  const PagedRows& rows_;
  QTableView* grid_;
  QDateEdit* date_;
};

}  // namespace tessel
