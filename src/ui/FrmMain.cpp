#include "ui/FrmMain.h"

#include <QIcon>

#include "platform/QtSerialComm.h"

namespace tessel {

TFrmMain::TFrmMain(const AppPaths& paths, const TGlobalOption& option, QWidget* parent)
    : QMainWindow(parent), paths_(paths), option_(option) {
  meter_ = std::make_unique<CHBMeter>(std::make_unique<QtSerialComm>(paths_.DataRoot),
                                      paths_.AppDir + "CHOLRaw.txt");
  meter_->SetCommParams(static_cast<std::uint8_t>(option_.Comm.Port), 9600, TParity::None,
                        TByteSize::_8, TStopBits::_1);
  resize(960, 600);
  ApplyAppearance();
}

TFrmMain::~TFrmMain() {
  meter_->SetActive(false);
}

void TFrmMain::ApplyAppearance() {
  setWindowTitle(QString::fromLocal8Bit(option_.Title));
  // The settings name the icon with Windows separators, relative to the program folder.
  const QString iconFile =
      QString::fromLocal8Bit(option_.IconFile).replace(QLatin1Char('\\'), QLatin1Char('/'));
  setWindowIcon(QIcon(QString::fromLocal8Bit(paths_.AppDir) + iconFile));
}

void TFrmMain::BringToFront() {
  if (isMinimized()) {
    showNormal();
  } else {
    raise();
    activateWindow();
  }
}

}  // namespace tessel
