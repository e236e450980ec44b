/*
 * Replaces Qt's accessible interface for toolbars with one that counts, finds and numbers children
 * over the same filtered list, so the indexes agree. A widget is left out by a property set on it.
 * The list is built anew at each call, so a mark set later counts too.
 */
#include "ui/AccessibleToolBar.h"

#include <QAccessibleWidget>
#include <QToolBar>
#include <QWidget>

namespace tessel {

namespace {

constexpr char kHidden[] = "tesselAccessibleHidden";

class AccessibleToolBar : public QAccessibleWidget {
 public:
  explicit AccessibleToolBar(QToolBar* bar) : QAccessibleWidget(bar, QAccessible::ToolBar) {}

  int childCount() const override { return static_cast<int>(Children().size()); }
  QAccessibleInterface* child(int index) const override {
    const QList<QWidget*> children = Children();
    return index >= 0 && index < children.size()
               ? QAccessible::queryAccessibleInterface(children[index])
               : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    // An interface without a widget casts to null, which the list never holds, so the answer is
    // -1.
    return child ? static_cast<int>(Children().indexOf(qobject_cast<QWidget*>(child->object())))
                 : -1;
  }

 private:
  // The toolbar's widgets as Qt lists them, without the marked ones.
  QList<QWidget*> Children() const {
    QList<QWidget*> children;
    for (QObject* object : widget()->children()) {
      auto* child = qobject_cast<QWidget*>(object);
      if (child && !child->isWindow() && !child->property(kHidden).toBool()) children << child;
    }
    return children;
  }
};

QAccessibleInterface* ToolBarFactory(const QString&, QObject* object) {
  // Null for other objects lets Qt go on to its other factories.
  auto* bar = qobject_cast<QToolBar*>(object);
  return bar ? new AccessibleToolBar(bar) : nullptr;
}

}  // namespace

void InstallAccessibleToolBars() {
  // The static makes repeated calls install the factory once.
  static const bool installed = (QAccessible::installFactory(ToolBarFactory), true);
  (void)installed;
}

void HideFromAssistiveTechnology(QWidget& widget) {
  widget.setProperty(kHidden, true);
}

}  // namespace tessel
