#include "ui/ResultGridView.h"

#include <QEvent>

namespace tessel {

ResultGridView::ResultGridView(QWidget* parent) : QTableView(parent) {}

void ResultGridView::setModel(QAbstractItemModel* model) {
  NeedFullLayout();
  QTableView::setModel(model);
  if (model == nullptr) return;
  const auto full = [this] { NeedFullLayout(); };
  connect(model, &QAbstractItemModel::modelAboutToBeReset, this, full);
  connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, full);
  connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, full);
  connect(model, &QAbstractItemModel::rowsAboutToBeMoved, this, full);
  connect(model, &QAbstractItemModel::columnsAboutToBeInserted, this, full);
  connect(model, &QAbstractItemModel::columnsAboutToBeRemoved, this, full);
  connect(model, &QAbstractItemModel::columnsAboutToBeMoved, this, full);
}

void ResultGridView::NeedFullLayout() {
  fullLayout_ = true;
}

void ResultGridView::rowsInserted(const QModelIndex& parent, int first, int last) {
  QTableView::rowsInserted(parent, first, last);
  if (parent.isValid() || last != model()->rowCount() - 1) {
    NeedFullLayout();
  } else if (appendedFirst_ < 0 || first < appendedFirst_) {
    appendedFirst_ = first;
  }
}

bool ResultGridView::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::LayoutDirectionChange:
      NeedFullLayout();
      break;
    default:
      break;
  }
  return QTableView::event(event);
}

void ResultGridView::doItemsLayout() {
  const bool appendedOnly = !fullLayout_ && appendedFirst_ >= 0;
  const int first = appendedFirst_;
  fullLayout_ = false;
  appendedFirst_ = -1;
  if (!appendedOnly) {
    QTableView::doItemsLayout();
    return;
  }
  // Bringing the geometry up to date may move the rows shown: scrolled per item, a view at its
  // end keeps the last row whole at the bottom, and the rows go back to whole rows at the top
  // when more come. The screen's pixels move with them, as a scroll moves them; left in place
  // they would show rows over rows.
  const int horizontal = horizontalOffset(), vertical = verticalOffset();
  updateGeometries();
  if (horizontalOffset() != horizontal) {
    viewport()->update();
    return;
  }
  if (verticalOffset() != vertical) viewport()->scroll(0, vertical - verticalOffset());
  const int last = model()->rowCount() - 1;
  const int top = rowViewportPosition(first);
  const int bottom = rowViewportPosition(last) + rowHeight(last);
  viewport()->update(QRect(0, top, viewport()->width(), bottom - top) & viewport()->rect());
}

}  // namespace tessel
