#include "ui/QtMessageBox.h"

#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

#include "platform/QtText.h"

namespace tessel {

namespace {

QMessageBox::Icon ToQt(BoxIcon icon) {
  switch (icon) {
    case BoxIcon::Information:
      return QMessageBox::Information;
    case BoxIcon::Warning:
      return QMessageBox::Warning;
    case BoxIcon::Error:
      return QMessageBox::Critical;
    case BoxIcon::Question:
      return QMessageBox::Question;
    case BoxIcon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

// A short text makes a narrow box, whose title bar would cut its caption ("M..."): the box is made
// wide enough for the caption beside the title bar's buttons. The title's font is the window
// manager's; the box's own, a little enlarged, stands in for it.
void KeepCaptionWhole(QMessageBox& box) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (!grid) return;
  const int caption = box.fontMetrics().horizontalAdvance(box.windowTitle()) * 5 / 4;
  constexpr int kTitleBarButtons = 140;
  grid->addItem(
      new QSpacerItem(caption + kTitleBarButtons, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
      grid->rowCount(), 0, 1, grid->columnCount());
}

}  // namespace

BoxAnswer QtMessageBox::Show(const std::string& text, const std::string& caption, BoxIcon icon,
                             BoxButtons buttons) {
  return ShowWithDetail(text, {}, caption, icon, buttons);
}

BoxAnswer QtMessageBox::ShowWithDetail(const std::string& text, const std::string& detail,
                                       const std::string& caption, BoxIcon icon,
                                       BoxButtons buttons) {
  QMessageBox::StandardButtons shown = QMessageBox::Ok;
  if (buttons == BoxButtons::YesNo) shown = QMessageBox::Yes | QMessageBox::No;
  if (buttons == BoxButtons::YesNoCancel)
    shown = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
  QMessageBox box(ToQt(icon), ToQString(caption), ToQString(text), shown);
  box.setInformativeText(ToQString(detail));
  KeepCaptionWhole(box);
  const int answer = box.exec();
  if (buttons == BoxButtons::Ok) return BoxAnswer::Ok;
  if (answer == QMessageBox::Yes) return BoxAnswer::Yes;
  // Closing a box that can be cancelled cancels it.
  return answer == QMessageBox::No            ? BoxAnswer::No
         : buttons == BoxButtons::YesNoCancel ? BoxAnswer::Cancel
                                              : BoxAnswer::No;
}

}  // namespace tessel
