#include <QApplication>
#include <QLibraryInfo>
#include <QProcess>
#include <QTranslator>
#include <exception>
#include <filesystem>

#include "platform/LocalInstance.h"
#include "platform/QtTonePlayer.h"
#include "platform/QtTranslator.h"
#include "platform/UdevPortRegistry.h"
#include "shell/AppPaths.h"
#include "shell/Settings.h"
#include "shell/SingleInstance.h"
#include "shell/Translation.h"
#include "store/DataModule.h"
#include "ui/Fonts.h"
#include "ui/FrmAbout.h"
#include "ui/FrmMain.h"
#include "ui/QtMessageBox.h"

int main(int argc, char* argv[]) {
  using namespace tessel;
  QApplication application(argc, argv);
  QtMessageBox box;

  const std::string exeFile = QCoreApplication::applicationFilePath().toStdString();
  const AppPaths computed = LocateAppPaths(exeFile);
  // Copies on other data folders are other programs: they neither see nor raise each other.
  LocalInstance instance(QString::fromLatin1(kApplicationTitle), computed.DataRoot);
  try {
    if (IsAnotherInstanceRunning(LockFilePath(computed), instance, box)) return 0;
  } catch (const std::exception& error) {
    box.Show(error.what(), "Error", BoxIcon::Error, BoxButtons::Ok);
    return 1;
  }

  TGlobalOption globalOption;
  AppPaths paths;
  try {
    paths = InitAppPaths(exeFile, globalOption, box);
  } catch (const std::exception& error) {
    box.Show(error.what(), "Error", BoxIcon::Error, BoxButtons::Ok);
    return 1;
  }
  // An installed program sets up its user's database at the first start, with the set-up tool.
  if (paths.Installed() && !std::filesystem::exists(paths.DatabaseFile())) {
    QProcess::execute(QString::fromLocal8Bit(paths.AppDir) + QStringLiteral("tessel-dbsetup"), {});
  }
  QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
  ApplyDesignedFonts();

  QtTranslator translator(paths.AppDir, QLocale::system());
  QTranslator qtTexts;  // the standard buttons of message boxes
  if (qtTexts.load(translator.Locale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(&qtTexts);
  }
  const UserTexts texts(translator, box);
  TOperator currentOperator;

  // The data module before the window and gone after it: the window uses its queries.
  UdevPortRegistry portRegistry(paths.DataRoot);
  QtTonePlayer tones;
  std::unique_ptr<TDM> dm;
  std::unique_ptr<TFrmMain> frmMain;
  bool mustEnd = false;
  try {
    dm = std::make_unique<TDM>(paths, texts, globalOption, currentOperator);
    mustEnd = !dm->DataModuleCreate();
    frmMain = std::make_unique<TFrmMain>(
        paths, globalOption, *dm, texts, [&] { InitAppPaths(exeFile, globalOption, box); },
        portRegistry, tones);
  } catch (const std::exception& error) {
    box.Show(error.what(), "Error", BoxIcon::Error, BoxButtons::Ok);
    return 1;
  }
  // The About window follows the main window and lives as long.
  TFrmAbout frmAbout(globalOption, texts, frmMain.get());
  frmMain->SetAboutWindow(&frmAbout);
  instance.Listen([&frmMain] { frmMain->BringToFront(); });
  // The user has been told why; the program ends as soon as its event loop runs.
  if (mustEnd)
    QMetaObject::invokeMethod(&application, &QCoreApplication::quit, Qt::QueuedConnection);

  frmMain->show();
  frmMain->repaint();
  return QApplication::exec();
}
