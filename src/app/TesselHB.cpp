#include <QApplication>
#include <QLibraryInfo>
#include <QProcess>
#include <QTranslator>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/LocalInstance.h"
#include "platform/QtText.h"
#include "platform/QtTonePlayer.h"
#include "platform/QtTranslator.h"
#include "platform/UdevPortRegistry.h"
#include "shell/AppPaths.h"
#include "shell/Notice.h"
#include "shell/Settings.h"
#include "shell/SingleInstance.h"
#include "shell/Translation.h"
#include "shell/Version.h"
#include "store/DataModule.h"
#include "ui/Fonts.h"
#include "ui/FrmAbout.h"
#include "ui/FrmMain.h"
#include "ui/NoticeBoxes.h"
#include "ui/QtMessageBox.h"

namespace {

constexpr char kHelp[] =
    "Usage: tesselhb [OPTION]...\n"
    "Download the lipid-panel results of a handheld meter connected through a USB-to-UART\n"
    "bridge, keep them in an encrypted database, show them in a list and export them to a\n"
    "spreadsheet workbook.\n"
    "\n"
    "An installed program keeps its user's settings file APP.INI, the raw log CHOLRaw.txt\n"
    "and the data folder VEXADATA in ~/.local/share/TesselHB; a program folder marked\n"
    "with a file named PORTABLE keeps them beside the program.\n"
    "\n"
    "  -h, --help     display this help and exit\n"
    "  -v, --version  output version information and exit\n"
    "\n"
    "The options of Qt applications, such as -platform, are accepted as well.\n";

// Answers --help and --version before a window system is needed; nothing when the window is to
// open.
std::optional<int> AnswerCommandLine(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      std::cout << kHelp;
      return 0;
    }
    if (argument == "--version" || argument == "-v") {
      std::cout << "TesselHB " << tessel::kPackageVersion << "\n";
      return 0;
    }
  }
  return std::nullopt;
}

// Notices told before the boxes can be made: they need the user's language, found with the paths.
class HeldNotices : public tessel::NoticeSink {
 public:
  void Tell(tessel::Notice notice) override { held.push_back(std::move(notice)); }
  std::vector<tessel::Notice> held;
};

}  // namespace

int main(int argc, char* argv[]) {
  using namespace tessel;
  if (const auto exitCode = AnswerCommandLine(argc, argv)) return *exitCode;
  QApplication application(argc, argv);
  // Qt has taken its own options (-platform and the like) out; anything left is no option of ours.
  if (argc > 1) {
    std::cerr << "TesselHB: unknown option '" << argv[1] << "'\n"
              << "Try 'tesselhb --help' for more information.\n";
    return 2;
  }
  // Ties the program's windows to its desktop entry.
  QGuiApplication::setDesktopFileName(QStringLiteral("org.tesselhb.tesselhb"));
  QtMessageBox box;

  const std::string exeFile = ToFileName(QCoreApplication::applicationFilePath());
  AppPaths computed;
  try {
    computed = LocateAppPaths(exeFile);
  } catch (const std::exception& error) {
    box.Show(error.what(), "Error", BoxIcon::Error, BoxButtons::Ok);
    return 1;
  }
  // Copies on other data folders are other programs: they neither see nor raise each other.
  LocalInstance instance(QString::fromLatin1(kApplicationTitle), computed.DataRoot);
  try {
    switch (IsAnotherInstanceRunning(LockFilePath(computed), instance)) {
      case InstanceFound::None:
        break;
      case InstanceFound::Raised:
        return 0;
      case InstanceFound::AnotherUser:
        box.Show("The program is being run by another user, please check it!", "warning",
                 BoxIcon::Error, BoxButtons::Ok);
        return 0;
    }
  } catch (const std::exception& error) {
    box.Show(error.what(), "Error", BoxIcon::Error, BoxButtons::Ok);
    return 1;
  }

  TGlobalOption globalOption;
  AppPaths paths;
  HeldNotices startNotices;
  try {
    paths = InitAppPaths(exeFile, globalOption, startNotices);
  } catch (const std::exception& error) {
    box.Show(error.what(), "Error", BoxIcon::Error, BoxButtons::Ok);
    return 1;
  }
  // An installed program sets up its user's database at the first start, with the set-up tool.
  if (paths.Installed() && !std::filesystem::exists(paths.DatabaseFile())) {
    QProcess::execute(FromFileName(paths.AppDir) + QStringLiteral("tessel-dbsetup"), {});
  }
  QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
  ApplyDesignedFonts();

  QtTranslator translator(paths.ShareDir, QLocale::system());
  QTranslator qtTexts;  // the standard buttons of message boxes
  if (qtTexts.load(translator.Locale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(&qtTexts);
  }
  const UserTexts texts(translator);
  NoticeBoxes boxes(box, texts);
  for (Notice& notice : startNotices.held)
    boxes.Tell(std::move(notice));
  TOperator currentOperator;

  // The data module before the window and gone after it: the window uses its queries.
  UdevPortRegistry portRegistry(paths.DataRoot);
  QtTonePlayer tones;
  std::unique_ptr<TDM> dm;
  std::unique_ptr<TFrmMain> frmMain;
  try {
    dm = std::make_unique<TDM>(paths, texts, boxes, globalOption, currentOperator);
    // The user is told why; a window over a closed database would only ask to be closed.
    if (!dm->DataModuleCreate()) {
      boxes.ShowTold();
      return 1;
    }
    frmMain = std::make_unique<TFrmMain>(
        paths, globalOption, *dm, texts, boxes, [&] { InitAppPaths(exeFile, globalOption, boxes); },
        portRegistry, tones);
  } catch (const std::exception& error) {
    boxes.ShowTold();
    box.Show(error.what(), "Error", BoxIcon::Error, BoxButtons::Ok);
    return 1;
  }
  // The About window follows the main window and lives as long.
  TFrmAbout frmAbout(globalOption, texts, frmMain.get());
  frmMain->SetAboutWindow(&frmAbout);
  instance.Listen([&frmMain] { frmMain->BringToFront(); });
  frmMain->show();
  frmMain->repaint();
  return QApplication::exec();
}
