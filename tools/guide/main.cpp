// Builds the user guide: runs the real program offscreen over a scratch program folder, downloads
// sample transfers through a pseudo-terminal with the meter simulator, takes the pictures of the
// states the program reaches (the main window during a download, the question before an export
// replaces a file, the History page, the Trends page, the patient register, Assign to Patient,
// Trends of one patient, the About window, and the window of a workstation whose clinic store is
// away), then lays out the Markdown source with them and writes it as a PDF.
//
//   tessel-guide SOURCE.md OUTPUT.pdf PROGRAM_FOLDER SAMPLES METER_SIM PICTURE.png
//
// PROGRAM_FOLDER is the staged program folder, for its settings file, icon and template.
// PICTURE.png gets the main window's picture, for the README.

#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageSize>
#include <QPdfWriter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTableWidget>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "GuideLayout.h"
#include "SocatPair.h"
#include "download/DeviceTones.h"
#include "download/PortDiscovery.h"
#include "shell/AppPaths.h"
#include "shell/FileRead.h"
#include "shell/Settings.h"
#include "shell/Translation.h"
#include "store/DataModule.h"
#include "store/DatabaseFile.h"
#include "store/PatientRegister.h"
#include "ui/Fonts.h"
#include "ui/FrmAbout.h"
#include "ui/FrmMain.h"
#include "ui/NoticeBoxes.h"
#include "ui/QtMessageBox.h"

namespace {

using namespace tessel;
namespace fs = std::filesystem;

using Pictures = std::vector<std::pair<QString, QImage>>;

// The pictures need no sound, no port list and no translation.
class Quiet : public Translator, public TonePlayer, public ComPortRegistry {
 public:
  std::string Translate(const std::string&) const override { return {}; }
  void PlayTone(std::uint16_t, std::int32_t) override {}
  std::vector<std::string> ScanComPortNames() override { return {}; }
};

// Runs the event loop until done() or 20 s have passed; throws when done() is not reached.
void WaitFor(const std::function<bool()>& done, const char* what) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > 20000) throw std::runtime_error(std::string("never reached: ") + what);
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
}

// Once a modal window of type T is on screen, act(window) runs.
template <typename T>
void WhenShown(std::function<void(T&)> act) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, act = std::move(act)] {
    auto* window = qobject_cast<T*>(QApplication::activeModalWidget());
    if (!window || !window->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    QApplication::processEvents();
    act(*window);
  });
  poll->start(20);
}

// The program's own boxes. The question before a file is replaced is photographed and cancelled,
// with the scratch folder shown as the home folder a user has; any other box is an error of the
// guide's run, said and answered No.
class PhotographedBoxes : public MessageBox {
 public:
  PhotographedBoxes(Pictures& pictures, std::string scratch)
      : pictures_(pictures), scratch_(std::move(scratch)) {}

  BoxAnswer Show(const std::string& text, const std::string& caption, BoxIcon icon,
                 BoxButtons buttons) override {
    // What Assign to Patient confirms.
    if (icon == BoxIcon::Information && text.find(" given to ") != std::string::npos)
      return BoxAnswer::Ok;
    if (buttons != BoxButtons::YesNoCancel) {
      std::fprintf(stderr, "tessel-guide: %s\n", text.c_str());
      failed_ = true;
      return BoxAnswer::No;
    }
    WhenShown<QMessageBox>([this](QMessageBox& box) {
      pictures_.emplace_back(QStringLiteral("export-question.png"), box.grab().toImage());
      box.button(QMessageBox::Cancel)->click();
    });
    std::string shown = text;
    if (shown.starts_with(scratch_)) shown.replace(0, scratch_.size(), "/home/clinic");
    return real_.Show(shown, caption, icon, buttons);
  }
  bool Failed() const { return failed_; }

 private:
  Pictures& pictures_;
  std::string scratch_;
  QtMessageBox real_;
  bool failed_ = false;
};

// The real program in a scratch folder, its meter at COM3 on a pseudo-terminal.
class Session {
 public:
  // clinicService: the [CLINIC] Service of the settings, "" for none.
  Session(const fs::path& work, const fs::path& programFolder, std::string samples,
          std::string meterSim, Pictures& pictures, const std::string& clinicService = {})
      : work_(work),
        samples_(std::move(samples)),
        meterSim_(std::move(meterSim)),
        boxes_(pictures, work.string()),
        texts_(quiet_),
        notices_(boxes_, texts_) {
    fs::create_directories(work / "VEXADATA" / "Data");
    fs::create_directories(work / "VEXADATA" / "ports");
    fs::copy_file(programFolder / "APP.INI", work / "APP.INI");
    fs::copy(programFolder / "Image", work / "Image", fs::copy_options::recursive);
    pair_.emplace(SOCAT_PATH, work.string());
    fs::create_symlink(pair_->A(), work / "VEXADATA" / "ports" / "COM3");
    paths_ = ComputeAppPaths((work / "TesselHB").string(), PathStyle::Posix);
    const AppPaths program =
        ComputeAppPaths((programFolder / "TesselHB").string(), PathStyle::Posix);
    fs::create_directories(fs::path(paths_.TemplateFile()).parent_path());
    fs::copy_file(program.TemplateFile(), paths_.TemplateFile());
    LoadAppSettings(paths_.UserDir, option_);
    option_.Comm.Port = 3;
    option_.ClinicService = clinicService;
    CreateDatabaseFile(paths_.DatabaseFile(), option_.DatabasePassword);
    dm_.emplace(paths_, texts_, notices_, option_, op_);
    if (!dm_->DataModuleCreate()) throw std::runtime_error("the database does not open");
    window_.emplace(
        paths_, option_, *dm_, texts_, notices_, [] {}, quiet_, quiet_);
    window_->show();
  }
  ~Session() {
    window_->Session().Close();
    window_.reset();
    dm_.reset();
  }

  TFrmMain& Window() { return *window_; }
  Database& Connection() { return dm_->Connection(); }
  const UserTexts& Texts() const { return texts_; }
  TGlobalOption& Option() { return option_; }
  bool Failed() const { return boxes_.Failed(); }

  QString Panel(int panel) const {
    return window_->findChild<QLabel*>(QStringLiteral("StatBar%1").arg(panel))->text();
  }
  void Press(const char* button) {
    window_->findChild<QToolButton*>(QLatin1String(button))->click();
  }

  // Start, the meter sends the sample, and the transfer ends.
  void Download(const std::string& sample) {
    Press("btnAutoReadHB");
    if (!window_->Session().IsReceiving()) throw std::runtime_error("Start did not start");
    QProcess meter;
    meter.start(QString::fromStdString(meterSim_),
                {QStringLiteral("--device"), QString::fromStdString(pair_->B()),
                 QString::fromStdString(samples_ + "/" + sample)});
    WaitFor([&] { return meter.state() == QProcess::NotRunning; }, "the meter's last record");
    WaitFor([&] { return Panel(0).startsWith(QLatin1String("Transfer done.")); },
            "the transfer's end");
  }

  // The patient register, from the Patients menu, as found by what is typed.
  void PhotographPatients(Pictures& pictures, const char* typed) {
    WhenShown<QDialog>([&pictures, typed](QDialog& dialog) {
      dialog.findChild<QLineEdit*>(QStringLiteral("edtFindPatient"))
          ->setText(QString::fromUtf8(typed));
      QApplication::processEvents();
      pictures.emplace_back(QStringLiteral("patients.png"), dialog.grab().toImage());
      dialog.reject();
    });
    window_->findChild<QAction*>(QStringLiteral("mnuPatients"))->trigger();
  }

  // The first result given, with every result of its meter, to the patient found by typed.
  void AssignFirstResult(Pictures& pictures, const char* typed) {
    auto* grid = window_->findChild<QTableView*>(QStringLiteral("GridDataList"));
    grid->setCurrentIndex(grid->model()->index(0, 0));
    WhenShown<QDialog>([&pictures, typed](QDialog& dialog) {
      dialog.findChild<QLineEdit*>(QStringLiteral("edtFindPatient"))
          ->setText(QString::fromUtf8(typed));
      dialog.findChild<QTableWidget*>(QStringLiteral("lstPatients"))->selectRow(0);
      dialog.findChild<QRadioButton*>(QStringLiteral("rbWholeMeter"))->setChecked(true);
      QApplication::processEvents();
      pictures.emplace_back(QStringLiteral("assign.png"), dialog.grab().toImage());
      dialog.findChild<QPushButton*>(QStringLiteral("btnAssignPatient"))->click();
    });
    window_->findChild<QAction*>(QStringLiteral("mnuAssignPatient"))->trigger();
  }

  // Stopped, Export Excel onto an existing file: the question comes and is cancelled.
  void ExportOntoAnExistingFile() {
    const fs::path existing = work_ / "Results" / "clinic results.xlsx";
    fs::create_directories(existing.parent_path());
    std::ofstream(existing) << "an earlier export";
    WhenShown<QFileDialog>([existing](QFileDialog& dialog) {
      dialog.findChild<QLineEdit*>()->setText(QString::fromStdString(existing.string()));
      QMetaObject::invokeMethod(&dialog, "accept");
    });
    window_->findChild<QAction*>(QStringLiteral("mnuExportExcel"))->trigger();
  }

 private:
  fs::path work_;
  std::string samples_;
  std::string meterSim_;
  Quiet quiet_;
  PhotographedBoxes boxes_;
  const UserTexts texts_;
  NoticeBoxes notices_;
  std::optional<tools::SocatPair> pair_;
  AppPaths paths_;
  TGlobalOption option_;
  TOperator op_;
  std::optional<TDM> dm_;
  std::optional<TFrmMain> window_;
};

Pictures TakePictures(const fs::path& programFolder, const std::string& samples,
                      const std::string& meterSim) {
  const fs::path work = fs::temp_directory_path() / ("tessel-guide-" + std::to_string(::getpid()));
  Pictures pictures;
  {
    Session session(work, programFolder, samples, meterSim, pictures);
    session.Download("transfer-3.txt");
    pictures.emplace_back(QStringLiteral("main-window.png"), session.Window().grab().toImage());
    session.Press("btnAutoReadHB");
    session.ExportOntoAnExistingFile();
    session.Download("two-meters-flags.txt");
    session.Press("btnHis");
    QApplication::processEvents();
    pictures.emplace_back(QStringLiteral("history.png"), session.Window().grab().toImage());
    session.Press("btnHis");
    session.Press("btnAutoReadHB");
    session.Download("year-of-results.txt");
    session.Press("btnAutoReadHB");
    session.Press("btnTrends");
    QApplication::processEvents();
    pictures.emplace_back(QStringLiteral("trends.png"), session.Window().grab().toImage());
    session.Press("btnTrends");
    {
      PatientRegister patients(session.Connection());
      const struct {
        const char *identifier, *first, *last, *born, *gender;
      } people[] = {{"MRN-0042", "Anna", "Schmidt", "1958-04-12", "female"},
                    {"MRN-0043", "Lena", "Schmidt-Weber", "1985-11-30", "female"},
                    {"MRN-0077", "小明", "王", "1990-01-02", "male"}};
      for (const auto& person : people) {
        Patient patient;
        patient.identifier = person.identifier;
        patient.system = "urn:example:mrn";
        patient.first = person.first;
        patient.last = person.last;
        patient.birthDate = person.born;
        patient.gender = person.gender;
        patients.Add(patient);
      }
    }
    session.PhotographPatients(pictures, "");
    session.AssignFirstResult(pictures, "anna");
    session.Press("btnTrends");
    auto* whose = session.Window().findChild<QComboBox*>(QStringLiteral("cbTrendsPatient"));
    whose->setCurrentIndex(1);
    emit whose->activated(1);
    QApplication::processEvents();
    pictures.emplace_back(QStringLiteral("trends-patient.png"), session.Window().grab().toImage());
    session.Press("btnTrends");
    TFrmAbout about(session.Option(), session.Texts(), &session.Window());
    about.show();
    QApplication::processEvents();
    pictures.emplace_back(QStringLiteral("about.png"), about.grab().toImage());
    if (session.Failed()) throw std::runtime_error("a picture is missing");
  }
  fs::remove_all(work);
  {
    // A clinic store that does not answer: the results wait, and the window says so.
    Session session(work, programFolder, samples, meterSim, pictures,
                    "host=" + (work / "no-server").string() + " dbname=clinic");
    session.Download("transfer-3.txt");
    session.Press("btnAutoReadHB");
    auto* clinic = session.Window().findChild<QLabel*>(QStringLiteral("lblClinic"));
    WaitFor([&] { return clinic->text().contains(QLatin1String("waiting since")); },
            "the clinic store's waiting results");
    // The time the store was lost is the build's own: the picture shows a fixed one, so that
    // every build of a release makes the same guide.
    clinic->setText(clinic->text().replace(QRegularExpression(QStringLiteral("\\d\\d:\\d\\d")),
                                           QStringLiteral("09:41")));
    pictures.emplace_back(QStringLiteral("clinic-waiting.png"), session.Window().grab().toImage());
    if (session.Failed()) throw std::runtime_error("a picture is missing");
  }
  fs::remove_all(work);
  if (pictures.size() != 9) throw std::runtime_error("a picture is missing");
  return pictures;
}

// A build of a release makes the same file: the PDF's creation date, which the writer takes from
// the clock, becomes SOURCE_DATE_EPOCH's moment (when it is set). The writer gives it in UTC
// (TZ=UTC) as D:YYYYMMDDHHmmSSZ, and the moment is written in the same 17 characters, so that no
// offset in the file moves.
void DateBySourceEpoch(const std::string& path) {
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  if (!epoch) return;
  std::string bytes = ReadWholeFile(path);
  const std::string key = "/CreationDate (D:";
  const std::size_t at = bytes.find(key);
  const std::size_t end = at == std::string::npos ? at : bytes.find(')', at);
  const std::time_t moment = static_cast<std::time_t>(std::strtoll(epoch, nullptr, 10));
  std::tm parts{};
  char date[32];
  if (end == std::string::npos || !gmtime_r(&moment, &parts) ||
      std::strftime(date, sizeof date, "%Y%m%d%H%M%SZ", &parts) != end - at - key.size())
    throw std::runtime_error("the PDF's creation date is not in UTC's form: build with TZ=UTC");
  bytes.replace(at + key.size(), end - at - key.size(), date);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 7) {
    std::fprintf(stderr,
                 "usage: tessel-guide SOURCE.md OUTPUT.pdf PROGRAM_FOLDER SAMPLES METER_SIM "
                 "PICTURE.png\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  ApplyDesignedFonts();

  std::ifstream source(argv[1]);
  const std::string markdown(std::istreambuf_iterator<char>(source), {});
  if (!source) {
    std::fprintf(stderr, "tessel-guide: cannot read %s\n", argv[1]);
    return 1;
  }
  try {
    const Pictures pictures = TakePictures(argv[3], argv[4], argv[5]);
    pictures.front().second.save(QString::fromLocal8Bit(argv[6]));

    QTextDocument document;
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSize(10);
    document.setDefaultFont(font);
    document.setMarkdown(
        QString::fromUtf8(markdown.data(), static_cast<qsizetype>(markdown.size())));
    // After the text: setting it clears the document's resources.
    for (const auto& [name, image] : pictures)
      document.addResource(QTextDocument::ImageResource, QUrl(name), image);
    const QSizeF a4 = QPageSize(QPageSize::A4).size(QPageSize::Point);
    document.setPageSize(a4);
    document.setDocumentMargin(56);
    const qreal width = a4.width() - 2 * 56;
    FitImages(document, width);
    KeepCodeWhole(document, width);
    KeepTableRowsWhole(document);

    {
      QPdfWriter pdf(QString::fromLocal8Bit(argv[2]));
      pdf.setPageSize(QPageSize(QPageSize::A4));
      pdf.setTitle(QStringLiteral("TesselHB user guide"));
      pdf.setCreator(QStringLiteral("TesselHB"));
      document.print(&pdf);
    }
    DateBySourceEpoch(argv[2]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tessel-guide: %s\n", error.what());
    return 1;
  }
  return 0;
}
