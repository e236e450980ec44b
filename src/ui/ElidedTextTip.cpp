/*
 * Shows a cell's whole text as a tool tip when the cell is too narrow for it, using the same
 * margins that ColumnFitter adds when it sizes a column.
 */
#include "ui/ElidedTextTip.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>

namespace tessel {

int ElidedTextTip::TextMargins(const QAbstractItemView& view) {
  // A style margin of 2 gives 3 on each side and 7 in all.
  const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
  return 2 * margin + 1;
}

bool ElidedTextTip::Elided(const QAbstractItemView& view, const QModelIndex& index) {
  const int room = view.visualRect(index).width() - TextMargins(view);
  return view.fontMetrics().horizontalAdvance(index.data().toString()) > room;
}

bool ElidedTextTip::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                              const QStyleOptionViewItem& option, const QModelIndex& index) {
  if (event->type() != QEvent::ToolTip || !view || !index.isValid())
    return QStyledItemDelegate::helpEvent(event, view, option, index);
  if (Elided(*view, index)) {
    QToolTip::showText(event->globalPos(), index.data().toString(), view);
  } else {
    // Takes away a tip left from another cell.
    QToolTip::hideText();
  }
  return true;
}

}  // namespace tessel
