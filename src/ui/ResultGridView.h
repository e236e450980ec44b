#pragma once

#include <QTableView>

namespace tessel {

// A table view that repaints only the rows appended to its model. QTableView lays out all items
// again after any change in the row count, and that layout repaints the whole viewport: during a
// download that is a full repaint per record. Rows appended at the end move nothing above them, so
// the geometry is brought up to date and only the new rows are repainted, unless that moved the
// rows shown. Any other change of the model's structure, a new model, font or style takes the
// full layout as before.
//
// GUI thread only.
class ResultGridView : public QTableView {
 public:
  explicit ResultGridView(QWidget* parent = nullptr);

  void setModel(QAbstractItemModel* model) override;
  void doItemsLayout() override;

 protected:
  void rowsInserted(const QModelIndex& parent, int first, int last) override;
  bool event(QEvent* event) override;

 private:
  void NeedFullLayout();

  bool fullLayout_ = true;
  int appendedFirst_ = -1;  // the first row appended since the last layout; -1: none
};

}  // namespace tessel
