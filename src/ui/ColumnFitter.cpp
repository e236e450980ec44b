#include "ui/ColumnFitter.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>
#include <numeric>

#include "ui/ElidedTextTip.h"

namespace tessel {

ColumnFitter::ColumnFitter(QTableView& view, std::vector<int> designed, Measured measured)
    : QObject(&view),
      view_(view),
      viewport_(view.viewport()),
      designed_(std::move(designed)),
      measured_(measured) {
  QAbstractItemModel* model = view_.model();
  const auto measureAll = [this] {
    MeasureAll();
    Fit();
  };
  connect(model, &QAbstractItemModel::modelReset, this, measureAll);
  connect(model, &QAbstractItemModel::layoutChanged, this, measureAll);
  connect(model, &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex&, int first, int last) {
            MeasureRows(first, last);
            Fit();
          });
  connect(model, &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
            MeasureRows(topLeft.row(), bottomRight.row());
            Fit();
          });
  if (measured_ == Measured::RowsInView) {
    connect(view_.verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
      if (MeasureRowsInView()) Fit();
    });
  }
  viewport_->installEventFilter(this);
  MeasureAll();
}

// A pixel more than the text needs, so that no rounding elides it.
int ColumnFitter::TextWidth(const QString& text) const {
  return view_.fontMetrics().horizontalAdvance(text) + ElidedTextTip::TextMargins(view_) + 1;
}

void ColumnFitter::MeasureAll() {
  widest_.assign(static_cast<std::size_t>(view_.model()->columnCount()), 0);
  if (measured_ == Measured::EveryRow) {
    MeasureRows(0, view_.model()->rowCount() - 1);
  } else {
    MeasureRowsInView();
  }
}

// Raises the stored widths and never lowers them. An empty range, such as 0 to -1 for a model
// without rows, measures nothing, and hidden columns are skipped.
bool ColumnFitter::MeasureRows(int first, int last) {
  const QAbstractItemModel* model = view_.model();
  widest_.resize(static_cast<std::size_t>(model->columnCount()), 0);
  bool grew = false;
  for (int column = 0; column < model->columnCount(); ++column) {
    if (view_.isColumnHidden(column)) continue;
    int& widest = widest_[static_cast<std::size_t>(column)];
    for (int row = first; row <= last; ++row) {
      const int width = TextWidth(model->data(model->index(row, column)).toString());
      grew = grew || width > widest;
      widest = std::max(widest, width);
    }
  }
  return grew;
}

bool ColumnFitter::MeasureRowsInView() {
  const int rows = view_.model()->rowCount();
  if (rows == 0) return false;
  const int first = std::max(0, view_.rowAt(0));
  const int bottom = view_.rowAt(view_.viewport()->height() - 1);
  // rowAt gives -1 when the rows end above the bottom edge; then at most 101 rows from the first
  // are measured, so 30 rows seen from row 0 give 0 to 29.
  return MeasureRows(first, bottom < 0 ? std::min(rows - 1, first + 100) : bottom);
}

int ColumnFitter::Needed(int column) const {
  return std::max(widest_[static_cast<std::size_t>(column)],
                  view_.horizontalHeader()->sectionSizeHint(column));
}

void ColumnFitter::Fit() {
  // A hidden grid has no width of its own yet; it is fitted when shown.
  if (!view_.isVisible()) return;
  std::vector<int> columns;
  for (int column = 0; column < static_cast<int>(widest_.size()); ++column) {
    if (!view_.isColumnHidden(column)) columns.push_back(column);
  }
  const int available = view_.viewport()->width();
  // A text wider than the whole grid is elided (ElidedTextTip shows it whole); every other text
  // is shown whole, and the grid scrolls sideways when they need more than its width.
  std::vector<int> widths;
  for (const int column : columns)
    widths.push_back(std::min(Needed(column), std::max(available, 1)));
  const int needed = std::accumulate(widths.begin(), widths.end(), 0);
  if (needed < available) {
    // The room left goes towards the designed widths, in proportion when it is short.
    std::vector<int> wishes;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const int designed =
          columns[i] < static_cast<int>(designed_.size()) ? designed_[columns[i]] : 0;
      wishes.push_back(std::max(0, designed - widths[i]));
    }
    const long long wished = std::accumulate(wishes.begin(), wishes.end(), 0LL);
    const long long room = available - needed;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      widths[i] += static_cast<int>(wished <= room ? wishes[i] : wishes[i] * room / wished);
    }
  }
  for (std::size_t i = 0; i < columns.size(); ++i)
    view_.setColumnWidth(columns[i], widths[i]);
}

bool ColumnFitter::eventFilter(QObject* watched, QEvent* event) {
  // The viewport's events come while the view is destroyed too, when it is a view no longer: the
  // event's kind and the pointer kept are all that may be asked then.
  if ((event->type() == QEvent::Resize || event->type() == QEvent::Show) && watched == viewport_) {
    if (measured_ == Measured::RowsInView) MeasureRowsInView();
    Fit();
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace tessel
