// Builds the user guide: takes the pictures of the real windows offscreen (the main window after
// a download, the About window, the export question), then lays out the Markdown source with them
// and writes it as a PDF.
//
//   tessel-guide SOURCE.md OUTPUT.pdf PROGRAM_FOLDER
//
// PROGRAM_FOLDER is the staged program folder, for its settings file and language-free defaults.

#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "download/DeviceTones.h"
#include "download/DownloadSession.h"
#include "download/PortDiscovery.h"
#include "shell/AppPaths.h"
#include "shell/Settings.h"
#include "shell/Translation.h"
#include "store/DataModule.h"
#include "store/DatabaseFile.h"
#include "store/Sqlite.h"
#include "ui/Fonts.h"
#include "ui/FrmAbout.h"
#include "ui/FrmMain.h"

namespace {

using namespace tessel;
namespace fs = std::filesystem;

// The pictures need no sound, no ports and no answers.
class Quiet : public Translator, public MessageBox, public TonePlayer, public ComPortRegistry {
 public:
  std::string Translate(const std::string&) const override { return {}; }
  BoxAnswer Show(const std::string& text, const std::string&, BoxIcon, BoxButtons) override {
    std::fprintf(stderr, "tessel-guide: %s\n", text.c_str());
    return BoxAnswer::No;
  }
  void PlayTone(std::uint16_t, std::int32_t) override {}
  std::vector<std::string> ScanComPortNames() override { return {}; }
};

// Results as a download leaves them, one for each date order the meter may use.
void AddResults(const std::string& database, const std::string& key) {
  Database db(database, key);
  const char* rows[] = {
      "'LP-000311', '2026-03-05 00:00:00.000', 'Y-M-D', '09:41', 5.17, 'mmol/L', '', 1.32, "
      "'mmol/L', '', 1.45, 'mmol/L', '', 3.19, 'mmol/L', '', 3.9, '2.1'",
      "'LP-000312', '2026-03-05 00:00:00.000', 'D-M-Y', '10:02 AM', 198, 'mg/dL', '', 52, "
      "'mg/dL', '', 500, 'mg/dL', '>', 0, 'mg/dL', 'NA', 3.8, 'NA'",
      "'LP-000313', '2026-03-07 00:00:00.000', 'M-D-Y', '02:15 PM', 2.59, 'mmol/L', '<', 0.98, "
      "'mmol/L', '', 0.87, 'mmol/L', '', 1.21, 'mmol/L', '', 2.6, '1.0'",
  };
  for (const char* row : rows) {
    db.Execute(
        "INSERT INTO Result_Log (fPatientID, fMeterID, fDate, fDateTime_String, fTime_String, "
        "fCHOL_v, fCHOL_Unit, fCHOL_Flag, fHDL_v, fHDL_Unit, fHDL_Flag, fTRIG_v, fTRIG_Unit, "
        "fTRIG_Flag, fLDL_v, fLDL_Unit, fLDL_Flag, fCHOL_HDL_v, fCHD_s) VALUES (-1000, " +
        std::string(row) + ")");
  }
}

QImage ExportQuestion() {
  QMessageBox box(QMessageBox::Question, QStringLiteral("Warning"),
                  QStringLiteral("/home/clinic/OCHOL_2026_03_07_16_05_12.xlsx already exists, do "
                                 "you want to overwrite this file?"),
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  box.show();
  QApplication::processEvents();
  return box.grab().toImage();
}

// Images wider than the text are shown at the text's width.
void FitImages(QTextDocument& document, qreal width) {
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
      QTextImageFormat image = fragment.fragment().charFormat().toImageFormat();
      if (!image.isValid()) continue;
      const QImage picture =
          document.resource(QTextDocument::ImageResource, QUrl(image.name())).value<QImage>();
      if (picture.isNull()) continue;
      const qreal shown = std::min<qreal>(width, picture.width() * 0.6);
      image.setWidth(shown);
      image.setHeight(shown * picture.height() / picture.width());
      QTextCursor cursor(&document);
      cursor.setPosition(fragment.fragment().position());
      cursor.setPosition(fragment.fragment().position() + fragment.fragment().length(),
                         QTextCursor::KeepAnchor);
      cursor.setCharFormat(image);
    }
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: tessel-guide SOURCE.md OUTPUT.pdf PROGRAM_FOLDER\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  ApplyDesignedFonts();

  // A program folder of its own, with the staged settings and icon, a database and results.
  const fs::path work = fs::temp_directory_path() / ("tessel-guide-" + std::to_string(::getpid()));
  fs::create_directories(work / "VEXADATA" / "Data");
  fs::copy_file(fs::path(argv[3]) / "APP.INI", work / "APP.INI");
  fs::copy(fs::path(argv[3]) / "Image", work / "Image", fs::copy_options::recursive);
  Quiet quiet;
  const UserTexts texts(quiet, quiet);
  const AppPaths paths = ComputeAppPaths((work / "TesselHB").string(), PathStyle::Posix);
  TGlobalOption option;
  LoadAppSettings(paths.UserDir, option);
  const std::string database = (work / "VEXADATA" / "Data" / "CHOLdata1.dat").string();
  CreateDatabaseFile(database, option.DatabasePassword);
  AddResults(database, option.DatabasePassword);

  std::vector<std::pair<QString, QImage>> pictures;
  {
    TOperator op;
    TDM dm(paths, texts, option, op);
    if (!dm.DataModuleCreate()) return 1;
    TFrmMain window(
        paths, option, dm, texts, [] {}, quiet, quiet);
    window.show();
    window.SetStatusText(DownloadView::kStatusPanel, "Transfer done. Received 3");
    window.SetStatusText(DownloadView::kPortPanel, "Listening COM 3");
    QApplication::processEvents();
    pictures.emplace_back(QStringLiteral("main-window.png"), window.grab().toImage());
    TFrmAbout about(option, texts, &window);
    about.show();
    QApplication::processEvents();
    pictures.emplace_back(QStringLiteral("about.png"), about.grab().toImage());
    pictures.emplace_back(QStringLiteral("export-question.png"), ExportQuestion());
    window.Session().Close();
  }
  fs::remove_all(work);

  std::ifstream source(argv[1]);
  const std::string markdown(std::istreambuf_iterator<char>(source), {});
  if (!source) {
    std::fprintf(stderr, "tessel-guide: cannot read %s\n", argv[1]);
    return 1;
  }
  QTextDocument document;
  QFont font(QStringLiteral("Liberation Sans"));
  font.setPointSize(10);
  document.setDefaultFont(font);
  document.setMarkdown(QString::fromUtf8(markdown.data(), static_cast<qsizetype>(markdown.size())));
  // After the text: setting it clears the document's resources.
  for (const auto& [name, image] : pictures)
    document.addResource(QTextDocument::ImageResource, QUrl(name), image);
  const QSizeF a4 = QPageSize(QPageSize::A4).size(QPageSize::Point);
  document.setPageSize(a4);
  document.setDocumentMargin(56);
  FitImages(document, a4.width() - 2 * 56);

  QPdfWriter pdf(QString::fromLocal8Bit(argv[2]));
  pdf.setPageSize(QPageSize(QPageSize::A4));
  pdf.setTitle(QStringLiteral("TesselHB user guide"));
  pdf.setCreator(QStringLiteral("TesselHB"));
  document.print(&pdf);
  return 0;
}
