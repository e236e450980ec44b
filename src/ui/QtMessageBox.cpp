#include "ui/QtMessageBox.h"

#include <QMessageBox>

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
  const int answer = box.exec();
  if (buttons == BoxButtons::Ok) return BoxAnswer::Ok;
  if (answer == QMessageBox::Yes) return BoxAnswer::Yes;
  // Closing a box that can be cancelled cancels it.
  return answer == QMessageBox::No            ? BoxAnswer::No
         : buttons == BoxButtons::YesNoCancel ? BoxAnswer::Cancel
                                              : BoxAnswer::No;
}

}  // namespace tessel
