#pragma once

#include <QObject>
#include <vector>

class QTableView;
class QWidget;

namespace tessel {

// Sizes the visible columns of a grid to their texts, so that no title and no cell is cut short: a
// meter ID or a date read in part may be another's. A column gets what its widest text needs; the
// room left goes to the columns whose designed width is larger, up to that width. When the texts
// need more than the grid has, the grid scrolls sideways; only a text wider than the whole grid
// is elided (ElidedTextTip shows it whole).
//
// Follows the model's rows as they come: inserted rows are measured once, a reset measures every
// row. Over rows read on demand, only the rows in view are measured, as they come into view, and
// a column only grows until the next reset. GUI thread only; lives as a child of the view.
class ColumnFitter : public QObject {
 public:
  enum class Measured { EveryRow, RowsInView };

  // designed: each column's designed width (0: no wish beyond its texts), by model column.
  ColumnFitter(QTableView& view, std::vector<int> designed, Measured measured);

  // Applies the widths for the grid's current width; a hidden grid is fitted when shown.
  void Fit();
  // Takes other designed widths, for the columns the model shows from its next reset on.
  void Redesign(std::vector<int> designed) { designed_ = std::move(designed); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The width the texts of a column need, its title included.
  int Needed(int column) const;
  void MeasureAll();
  // Whether a column grew.
  bool MeasureRows(int first, int last);
  bool MeasureRowsInView();
  int TextWidth(const QString& text) const;

  QTableView& view_;
  QWidget* viewport_;
  std::vector<int> designed_;
  Measured measured_;
  std::vector<int> widest_;  // the widest cell text of each column, margins included
};

}  // namespace tessel
