#include "ui/QtMessageBox.h"

#include <QMessageBox>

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
  QMessageBox box(
      ToQt(icon), QString::fromLocal8Bit(caption), QString::fromLocal8Bit(text),
      buttons == BoxButtons::YesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
  const int answer = box.exec();
  if (buttons == BoxButtons::Ok) return BoxAnswer::Ok;
  return answer == QMessageBox::Yes ? BoxAnswer::Yes : BoxAnswer::No;
}

}  // namespace tessel
