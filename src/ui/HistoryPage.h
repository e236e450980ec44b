#pragma once

#include <QModelIndex>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "shell/UserTextMarks.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace tessel {

class ClinicChoice;
class DateField;
class PagedRows;
class ResultGridModel;
class UserTexts;

// The History page: the history grid over every row put aside, newest measurement first, and a
// date to go to in it; with a clinic store, a choice of the clinic's history instead, in a grid
// of its own. GUI thread only.
class HistoryPage : public QWidget {
  TESSEL_USER_TEXTS(TesselHB)

 public:
  HistoryPage(const UserTexts& texts, ResultGridModel& model, const PagedRows& rows,
              QWidget* parent = nullptr);

  QTableView& Grid() { return *grid_; }
  // Offers the clinic's history beside this workstation's; chosen is told the choice, true for
  // the clinic's.
  void AddClinic(std::function<void(bool clinic)> chosen);
  QTableView& ClinicGrid() { return *clinicGrid_; }
  bool ShowsClinic() const;
  // The bar the page's choices stand in.
  QHBoxLayout& Bar() { return *bar_; }
  // Why the clinic's rows cannot be read, in libpq's or the server's words; "" when they can.
  void ShowClinicFailure(const std::string& reason);
  // Selects the newest row measured on the day or before it, or else the oldest row (and says so),
  // and shows it at the top of the grid.
  void GoToDate(QDate day);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Goes to the date typed, or says why the text is none.
  void GoToTypedDate();
  // A row's first cell.
  QModelIndex Cell(int row) const;

  const UserTexts& texts_;
  const PagedRows& rows_;
  QTableView* grid_;
  QTableView* clinicGrid_;
  QStackedWidget* grids_;
  QHBoxLayout* bar_;
  DateField* date_;
  QLabel* note_;
  QPushButton* go_;
  std::unique_ptr<ClinicChoice> clinic_;
};

}  // namespace tessel
