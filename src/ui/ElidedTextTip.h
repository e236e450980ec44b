#pragma once

#include <QStyledItemDelegate>

namespace tessel {

// A grid's cells as usual, with a tooltip holding the whole text of a cell whose text is cut short
// because its column is too narrow. GUI thread only.
class ElidedTextTip : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // What a cell takes from its width beside its text: the item's margins on both sides and the
  // grid line.
  static int TextMargins(const QAbstractItemView& view);
  // Whether the cell's text is wider than the room the cell gives it.
  static bool Elided(const QAbstractItemView& view, const QModelIndex& index);

  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;
};

}  // namespace tessel
