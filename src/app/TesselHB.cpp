#include <QApplication>
#include <exception>

#include "platform/LocalInstance.h"
#include "shell/AppPaths.h"
#include "shell/Settings.h"
#include "shell/SingleInstance.h"
#include "ui/FrmMain.h"
#include "ui/QtMessageBox.h"

namespace {

constexpr char kApplicationTitle[] = "ZURO Vodevuvezo Duravido";

}  // namespace

int main(int argc, char* argv[]) {
  using namespace tessel;
  QApplication application(argc, argv);
  QtMessageBox box;

  const std::string exeFile = QCoreApplication::applicationFilePath().toStdString();
  LocalInstance instance(QString::fromLatin1(kApplicationTitle));
  const std::string lockPath = LockFilePath(ComputeAppPaths(exeFile, NativePathStyle()));
  if (IsAnotherInstanceRunning(lockPath, instance, box)) return 0;

  TGlobalOption globalOption;
  const AppPaths paths = InitAppPaths(exeFile, globalOption, box);
  QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));

  std::unique_ptr<TFrmMain> frmMain;
  try {
    frmMain = std::make_unique<TFrmMain>(paths, globalOption);
  } catch (const std::exception& error) {
    box.Show(error.what(), "Error", BoxIcon::Error, BoxButtons::Ok);
    return 1;
  }
  instance.Listen([&frmMain] { frmMain->BringToFront(); });

  frmMain->show();
  frmMain->repaint();
  return QApplication::exec();
}
