#include "ui/FrmMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyleOptionToolButton>
#include <QSvgRenderer>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

#include "export/ExportFileChooser.h"
#include "export/ExportTexts.h"
#include "export/LocalResultIdentities.h"
#include "platform/DocumentOpener.h"
#include "platform/QtMeterNotifier.h"
#include "platform/QtText.h"
#include "platform/TermiosSerialPort.h"
#include "shell/Actor.h"
#include "shell/AsciiText.h"
#include "shell/Translation.h"
#include "shell/Version.h"
#include "store/DataModule.h"
#include "ui/AccessibleToolBar.h"
#include "ui/ColumnFitter.h"
#include "ui/EhrRefusalsDialog.h"
#include "ui/ElidedTextTip.h"
#include "ui/FrmAbout.h"
#include "ui/HistoryPage.h"
#include "ui/NoticeBoxes.h"
#include "ui/PatientChoice.h"
#include "ui/PatientCommands.h"
#include "ui/ResultGridView.h"
#include "ui/TrendsPage.h"

namespace tessel {

namespace {

constexpr int kClientWidth = 1044;
constexpr int kClientHeight = 631;

// The toolbar's pictures by index, and the menu's: the indexes are what the commands switch.
enum Picture {
  kStop,
  kStart,
  kBin,
  kDiskette,
  kExit,
  kCross,
  kChart,
  kBulb,
  kLampOff,
  kLampOn,
  kTrend,
  kPatient
};
constexpr const char* kPictureFiles[] = {"stop",     "start",   "bin",   "diskette",
                                         "exit",     "cross",   "chart", "bulb",
                                         "lamp-off", "lamp-on", "trend", "patient"};

// A picture drawn from its SVG at the sizes the toolbar (48) and the menu (16) use; the style
// derives the disabled rendering, except for the lamp, which is a disabled button that must still
// show whether it is lit.
QIcon PictureIcon(Picture index) {
  QSvgRenderer svg(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(kPictureFiles[index])));
  QIcon icon;
  for (const int size : {16, 48}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    svg.render(&painter);
    painter.end();
    icon.addPixmap(pixmap);
    if (index == kLampOff || index == kLampOn) icon.addPixmap(pixmap, QIcon::Disabled);
  }
  return icon;
}

// The receive lamp: drawn pressed whether it is on or off, as designed, while its checked state,
// which assistive technology reads, follows the download.
class LampButton : public QToolButton {
 public:
  using QToolButton::QToolButton;

 protected:
  void initStyleOption(QStyleOptionToolButton* option) const override {
    QToolButton::initStyleOption(option);
    option->state |= QStyle::State_On;
  }
};

// A toolbar button as designed, 66 × 68, or wider where a caption in the user's language needs it.
void FitCaption(QToolButton& tool, std::initializer_list<std::string> captions) {
  int width = 66;
  for (const std::string& caption : captions)
    width = std::max(width, tool.fontMetrics().horizontalAdvance(ToQString(caption)) + 12);
  tool.setFixedSize(width, 68);
}

}  // namespace

TFrmMain::TFrmMain(const AppPaths& paths, TGlobalOption& option, TDM& dm, const UserTexts& texts,
                   NoticeBoxes& boxes, std::function<void()> reloadSettings,
                   ComPortRegistry& registry, TonePlayer& tones, QWidget* parent)
    : QMainWindow(parent),
      paths_(paths),
      option_(option),
      texts_(texts),
      boxes_(boxes),
      station_(paths, std::make_unique<TermiosSerialPort>(paths.DataRoot),
               std::make_unique<QtMeterNotifier>(this), dm, texts, option,
               std::move(reloadSettings), *this, registry, tones),
      dm_(dm),
      model_(dm.qryCheckDataEntry, ResultColumns::Make(texts), true),
      historyModel_(dm.qryCheckDataEntryHis, ResultColumns::Make(texts), false),
      saveDialog_(this, option.ExportFolder,
                  [this](const std::string& folder) { RememberExportFolder(folder); }),
      patients_(texts, dm, option, boxes, *this,
                [this] {
                  ShowPatientColumns();
                  // A result given a patient is delivered at once.
                  WakeEhr();
                }),
      export_(texts, dm.Log(), paths.TemplateFile(),
              ResultColumns::WithPatients(ResultColumns::Make(texts), texts), paths.OwnFiles(),
              saveDialog_, *this) {
  ehrDestinations_ = EhrDestinationsOf(option_, ThisActor().user);
  CreateMenus();
  CreateToolBar();
  CreatePages();
  CreateStatusBar();
  SetupGridColumns();
  ShowPatientColumns();
  setFixedSize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
  connect(&deviceMonitor_, &UdevMonitor::DeviceChanged, this, &TFrmMain::OnDeviceChange);
  // Last, so that a settings file that cannot be written leaves a complete window.
  boxes_.Reported([this] { station_.Discovery().QueryUSBComm(); });
  if (!option_.ClinicService.empty()) {
    clinic_ =
        std::make_unique<ClinicStation>(paths_.DatabaseFile(), option_.DatabasePassword,
                                        option_.ClinicService, static_cast<ClinicWatcher&>(*this));
  }
  if (!ehrDestinations_.empty()) {
    // Each row says how it stands with the EHR, read again whenever a link's state changes.
    std::vector<std::string> names;
    for (const EhrDestination& destination : ehrDestinations_)
      names.push_back(destination.name);
    dm_.ShowDeliveries(std::move(names));
    for (std::size_t i = 0; i < ehrDestinations_.size(); ++i) {
      ehr_.push_back(std::make_unique<EhrLink>(
          paths_.DatabaseFile(), option_.DatabasePassword, ehrDestinations_[i],
          [this, i](const EhrState& state) {
            QMetaObject::invokeMethod(
                this, [this, i, state] { ShowEhrState(i, state); }, Qt::QueuedConnection);
          }));
    }
    bool assigned = false;
    boxes_.Reported([&] { assigned = dm_.HasAssignedRows(); });
    SetGridColumns(assigned);
  }
}

void TFrmMain::StateChanged(const ClinicState& state) {
  QMetaObject::invokeMethod(
      this, [this, state] { ShowClinicState(state); }, Qt::QueuedConnection);
}

// A patient changed at another workstation is shown by its new name here too, and one added there
// can be chosen in the clinic's history.
void TFrmMain::PatientsTaken(bool shown) {
  QMetaObject::invokeMethod(
      this,
      [this, shown] {
        if (shown) boxes_.Reported([this] { dm_.PatientsChanged(); });
        if (isShowingHistory_ && historyPage_->ShowsClinic()) ReadHistoryOfChosen();
      },
      Qt::QueuedConnection);
}

void TFrmMain::HistoryArrived() {
  QMetaObject::invokeMethod(
      this,
      [this] {
        ClinicHistory& history = clinic_->History();
        if (history.Take() && historyPage_->ShowsClinic()) ReadHistoryOfChosen();
        historyPage_->ShowClinicFailure(history.Failure());
      },
      Qt::QueuedConnection);
}

TFrmMain::~TFrmMain() {
  clinicModel_.reset();
  clinic_.reset();
  station_.Session().Close();
}

void TFrmMain::CreateMenus() {
  QMenu* file = menuBar()->addMenu(ToQString(texts_.LangText("&File")));
  mniStartCom_ = file->addAction(PictureIcon(kStart), ToQString(texts_.LangText("&Start")),
                                 [this] { station_.Session().StartStop(); });
  mnuClearData_ = file->addAction(PictureIcon(kBin), ToQString(texts_.LangText("C&lear Data")),
                                  [this] { station_.Session().ClearData(); });
  mnuExportExcel_ =
      file->addAction(PictureIcon(kDiskette), ToQString(texts_.LangText("&Export Excel")),
                      [this] { Export(ExportFormat::Workbook, dm_.qryCheckDataEntry); });
  mnuExportCsv_ = file->addAction(ToQString(texts_.LangText("Export as &CSV...")),
                                  [this] { Export(ExportFormat::Csv, ShownRows()); });
  mnuExportFhir_ = file->addAction(ToQString(texts_.LangText("Export as &FHIR...")),
                                   [this] { Export(ExportFormat::Fhir, ShownRows()); });
  mnuSaveTrends_ =
      file->addAction(ToQString(texts_.LangText("Save &Trends...")), [this] { SaveTrends(); });
  mnuSaveTrends_->setEnabled(false);
  mniExit_ =
      file->addAction(PictureIcon(kExit), ToQString(texts_.LangText("E&xit")), [this] { close(); });
  mniStartCom_->setObjectName(QStringLiteral("mniStartCom"));
  mnuClearData_->setObjectName(QStringLiteral("mnuClearData"));
  mnuExportExcel_->setObjectName(QStringLiteral("mnuExportExcel"));
  mnuExportCsv_->setObjectName(QStringLiteral("mnuExportCsv"));
  mnuExportFhir_->setObjectName(QStringLiteral("mnuExportFhir"));
  mnuSaveTrends_->setObjectName(QStringLiteral("mnuSaveTrends"));
  mniExit_->setObjectName(QStringLiteral("mniExit"));
  QMenu* view = menuBar()->addMenu(ToQString(texts_.LangText("&View")));
  mnuTrends_ = view->addAction(PictureIcon(kTrend), ToQString(texts_.LangText("&Trends")));
  mnuTrends_->setObjectName(QStringLiteral("mnuTrends"));
  mnuTrends_->setCheckable(true);
  connect(mnuTrends_, &QAction::toggled, this, [this](bool checked) {
    if (checked != isShowingTrends_) ToggleTrends();
  });
  QMenu* patients = menuBar()->addMenu(ToQString(texts_.LangText("P&atients")));
  patients
      ->addAction(PictureIcon(kPatient), ToQString(texts_.LangText("&Patients...")),
                  [this] { patients_.Manage(); })
      ->setObjectName(QStringLiteral("mnuPatients"));
  mnuAssignPatient_ = patients->addAction(
      ToQString(texts_.LangText("&Assign to Patient...")),
      [this] { patients_.Assign(ShownRows(), ShownGrid().currentIndex().row()); });
  mnuAssignPatient_->setObjectName(QStringLiteral("mnuAssignPatient"));
  mnuUnassignPatient_ = patients->addAction(
      ToQString(texts_.LangText("&Remove the Patient from the Result")),
      [this] { patients_.Unassign(ShownRows(), ShownGrid().currentIndex().row()); });
  mnuUnassignPatient_->setObjectName(QStringLiteral("mnuUnassignPatient"));
  if (!ehrDestinations_.empty()) {
    patients->addSeparator();
    patients
        ->addAction(ToQString(texts_.LangText("Refused by the &EHR...")),
                    [this] { ShowEhrRefusals(); })
        ->setObjectName(QStringLiteral("mnuEhrRefusals"));
  }
  QMenu* help = menuBar()->addMenu(ToQString(texts_.LangText("&Help")));
  help->addAction(ToQString(texts_.LangText("Content...")), [this] { OpenUserGuide(); })
      ->setObjectName(QStringLiteral("mniContent"));
  help->addAction(ToQString(texts_.LangText("&About...")), [this] { ShowAbout(); })
      ->setObjectName(QStringLiteral("mniAbout"));
}

void TFrmMain::CreateToolBar() {
  InstallAccessibleToolBars();
  QToolBar* bar = addToolBar(QStringLiteral("MainToolBar"));
  bar->setMovable(false);
  bar->setFloatable(false);
  bar->setIconSize(QSize(48, 48));
  bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  const auto button = [&](const char* name, Picture picture, const std::string& caption,
                          const std::string& hint) {
    auto* tool = picture == kLampOff ? new LampButton(bar) : new QToolButton(bar);
    tool->setObjectName(QLatin1String(name));
    tool->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tool->setAutoRaise(true);
    if (picture != kCross) tool->setIcon(PictureIcon(picture));
    tool->setText(ToQString(caption));
    FitCaption(*tool, {caption});
    if (!hint.empty()) {
      // The hint goes to the status bar as the tooltip shows it, in the user's language.
      tool->setToolTip(ToQString(texts_.LangText(hint)));
      tool->setStatusTip(tool->toolTip());
    }
    return std::pair(tool, bar->addWidget(tool));
  };
  btnAutoReadHB_ =
      button("btnAutoReadHB", kStart, texts_.LangText("Start"), USER_TEXT("Start downloading"))
          .first;
  FitCaption(*btnAutoReadHB_, {texts_.LangText("Start"), texts_.LangText("Stop")});
  btnAutoReadHB_->setCheckable(true);
  // Toggled, not clicked: assistive technology toggles a checkable button without a click. The
  // button then shows the state the command reached.
  connect(btnAutoReadHB_, &QToolButton::toggled, this, [this](bool checked) {
    if (checked == station_.Session().IsReceiving()) return;
    station_.Session().StartStop();
    btnAutoReadHB_->setChecked(station_.Session().IsReceiving());
  });
  bar->addSeparator();
  btnClearData_ = button("btnClearData", kBin, texts_.LangText("Clear Data"),
                         USER_TEXT("Clear the data in the grid"))
                      .first;
  connect(btnClearData_, &QToolButton::clicked, this, [this] { station_.Session().ClearData(); });
  btnExpExcel_ = button("btnExpExcel", kDiskette, texts_.LangText("Export Excel"),
                        USER_TEXT("Export the data to the excel file"))
                     .first;
  connect(btnExpExcel_, &QToolButton::clicked, this,
          [this] { Export(ExportFormat::Workbook, dm_.qryCheckDataEntry); });
  btnHis_ = button("btnHis", kChart, texts_.LangText("History"),
                   USER_TEXT("Show the results that Start and Clear Data put aside"))
                .first;
  btnHis_->setCheckable(true);
  connect(btnHis_, &QToolButton::toggled, this, [this](bool checked) {
    if (checked != isShowingHistory_) ToggleHistory();
  });
  btnTrends_ = button("btnTrends", kTrend, texts_.LangText("Trends"),
                      USER_TEXT("Show a meter's results over time"))
                   .first;
  btnTrends_->setCheckable(true);
  connect(btnTrends_, &QToolButton::toggled, this, [this](bool checked) {
    if (checked != isShowingTrends_) ToggleTrends();
  });
  btnPatients_ = button("btnPatients", kPatient, texts_.LangText("Patients"),
                        USER_TEXT("Keep the patients, and whose results they are"))
                     .first;
  connect(btnPatients_, &QToolButton::clicked, this, [this] { patients_.Manage(); });
  btnExit_ = button("btnExit", kExit, texts_.LangText("Exit"), USER_TEXT("Exit the program")).first;
  connect(btnExit_, &QToolButton::clicked, this, [this] { ExitProgram(); });
  for (const char* name : {"btn1", "btn2", "btn3"}) {
    QToolButton* spacer =
        button(name, kCross, name == std::string("btn1") ? "   " : "  ", "").first;
    spacer->setEnabled(false);
    HideFromAssistiveTechnology(*spacer);
  }
  btnTestWrite_ = button("btnTestWrite", kLampOff, "", "").first;
  btnTestWrite_->setAccessibleName(ToQString(texts_.LangText("Receiving")));
  btnTestWrite_->setCheckable(true);
  btnTestWrite_->setEnabled(false);
}

void TFrmMain::CreatePages() {
  pgDataList_ = new QStackedWidget(this);
  gridDataList_ = new ResultGridView(pgDataList_);
  gridDataList_->setObjectName(QStringLiteral("GridDataList"));
  gridDataList_->setAccessibleName(ToQString(texts_.LangText("Data List")));
  gridDataList_->setModel(&model_);
  // The grid follows the query's current row, which is the row the import appended last.
  connect(&model_, &QAbstractItemModel::rowsInserted, gridDataList_,
          [this](const QModelIndex&, int, int last) {
            gridDataList_->selectRow(last);
            gridDataList_->scrollTo(model_.index(last, 0));
          });
  QFont gridFont(QStringLiteral("Arial"));
  gridFont.setPixelSize(14);
  // The colour at the end of an inactive caption's gradient, as the grid was designed.
  QPalette palette = gridDataList_->palette();
  palette.setColor(QPalette::Base, QColor(215, 228, 242));
  gridDataList_->setPalette(palette);
  pgDataList_->addWidget(gridDataList_);
  historyPage_ = new HistoryPage(texts_, historyModel_, dm_.qryCheckDataEntryHis, pgDataList_);
  dbGridEh1_ = &historyPage_->Grid();
  dbGridEh1_->setObjectName(QStringLiteral("DBGridEh1"));
  dbGridEh1_->setAccessibleName(ToQString(texts_.LangText("History Data List")));
  // Said where the user looks for it: the order is the measurement date's, newest first.
  const int date = historyModel_.ColumnOf("fDate_cal");
  dbGridEh1_->horizontalHeader()->setSortIndicatorShown(true);
  dbGridEh1_->horizontalHeader()->setSortIndicator(date, Qt::DescendingOrder);
  historyModel_.SetHeaderTip(date, ToQString(texts_.LangText("Newest measurement first")));
  // After the Go button, before the clinic's choice.
  historyPatients_ = std::make_unique<PatientChoice>(
      texts_, *historyPage_, historyPage_->Bar(), 3, QStringLiteral("History"),
      [this](std::optional<std::int64_t> patient) {
        if (historyPage_->ShowsClinic()) {
          clinic_->History().SetPatient(IdentifierOf(patient));
          return;
        }
        dm_.SetPatientFilter(patient);
        boxes_.Reported([this] { dm_.ReadHistory(); });
      });
  QTableView* clinicGrid = &historyPage_->ClinicGrid();
  clinicGrid->setAccessibleName(ToQString(texts_.LangText("Clinic History Data List")));
  if (!option_.ClinicService.empty())
    historyPage_->AddClinic([this](bool clinic) { ChooseClinicHistory(clinic); });
  for (QTableView* grid : {gridDataList_, dbGridEh1_, clinicGrid}) {
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->horizontalHeader()->setSectionsClickable(false);
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->verticalHeader()->setFixedWidth(12);
    grid->setFont(gridFont);
  }
  for (QTableView* grid : {gridDataList_, dbGridEh1_, clinicGrid})
    grid->setItemDelegate(new ElidedTextTip(grid));
  QPalette historyPalette = dbGridEh1_->palette();
  historyPalette.setColor(QPalette::Base, QColor(240, 251, 255));
  dbGridEh1_->setPalette(historyPalette);
  clinicGrid->setPalette(historyPalette);
  pgDataList_->addWidget(historyPage_);
  trendsPage_ = new TrendsPage(texts_, boxes_, option_.Bands, pgDataList_);
  if (!option_.ClinicService.empty()) trendsPage_->AddClinic(option_.ClinicService);
  pgDataList_->addWidget(trendsPage_);
  pgDataList_->setCurrentIndex(0);
  setCentralWidget(pgDataList_);
}

void TFrmMain::CreateStatusBar() {
  // With a clinic store or an EHR, each state takes a panel of its own, always in view: the first
  // two give them room.
  const bool clinic = !option_.ClinicService.empty();
  const std::size_t states = (clinic ? 1 : 0) + ehrDestinations_.size();
  const int widths[] = {states >= 3   ? 200
                        : states == 2 ? 300
                        : states == 1 ? 380
                                      : 500,
                        states >= 3 ? 130
                        : states    ? 180
                                    : 250,
                        150};
  for (int panel = 0; panel < 3; ++panel) {
    panels_[panel] = new QLabel(this);
    panels_[panel]->setObjectName(QStringLiteral("StatBar%1").arg(panel));
    panels_[panel]->setFixedWidth(widths[panel]);
    panels_[panel]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    statusBar()->addWidget(panels_[panel]);
  }
  statusBar()->setFixedHeight(29);
  statusBar()->setSizeGripEnabled(false);
  panels_[2]->setText(QStringLiteral("Version:  %1-%2").arg(kVersion, kReleaseDate));
  const auto statePanel = [this](const char* name, const QString& text) {
    auto* panel = new QLabel(this);
    panel->setObjectName(QLatin1String(name));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setMinimumWidth(0);
    panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    panel->setText(text);
    panel->setAccessibleName(text);
    statusBar()->addWidget(panel, 1);
    return panel;
  };
  if (clinic)
    lblClinic_ = statePanel("lblClinic", ToQString(texts_.LangText("Clinic store: connecting")));
  for (const EhrDestination& destination : ehrDestinations_) {
    const bool fhir = destination.kind == EhrDestination::Kind::Fhir;
    lblEhr_.push_back(statePanel(fhir ? "lblEhrFhir" : "lblEhr",
                                 EhrPanelName(destination) + QStringLiteral(": connecting")));
  }
}

void TFrmMain::SetupGridColumns() {
  gridFitter_ = FitColumns(*gridDataList_, false);
  // The history's rows are read where they are looked at, and only those are measured.
  historyFitter_ = FitColumns(*dbGridEh1_, true);
}

namespace {

// The designed widths of the columns a grid shows, set as the widths to start from.
std::vector<int> DesignedWidths(QTableView& grid) {
  const auto& columns = static_cast<const ResultGridModel*>(grid.model())->Columns();
  std::vector<int> designed;
  for (int column = 0; column < static_cast<int>(columns.size()); ++column) {
    const auto& setting = columns[static_cast<std::size_t>(column)];
    if (setting.width > 0) grid.setColumnWidth(column, setting.width);
    designed.push_back(setting.width);
  }
  return designed;
}

}  // namespace

ColumnFitter* TFrmMain::FitColumns(QTableView& grid, bool readWhereLookedAt) {
  return new ColumnFitter(
      grid, DesignedWidths(grid),
      readWhereLookedAt ? ColumnFitter::Measured::RowsInView : ColumnFitter::Measured::EveryRow);
}

void TFrmMain::ChooseClinicHistory(bool clinic) {
  if (clinic && !clinicModel_) {
    // The clinic's rows have patients wherever any workstation gave them one. Beside the
    // workstation the window's width holds the patient's name, not the identifier too, without
    // cutting the dates short.
    auto columns = ResultColumns::WithPatients(ResultColumns::MakeClinic(texts_), texts_);
    std::erase_if(columns,
                  [](const GridColumn& column) { return column.field == "PatientIdentifier"; });
    clinicModel_ = std::make_unique<ResultGridModel>(clinic_->History(), std::move(columns), false);
    QTableView& grid = historyPage_->ClinicGrid();
    grid.setModel(clinicModel_.get());
    const int date = clinicModel_->ColumnOf("fDate_cal");
    grid.horizontalHeader()->setSortIndicatorShown(true);
    grid.horizontalHeader()->setSortIndicator(date, Qt::DescendingOrder);
    clinicModel_->SetHeaderTip(date, ToQString(texts_.LangText("Newest measurement first")));
    FitColumns(grid, true);
  }
  ReadHistoryOfChosen();
  EnableCommands();
}

void TFrmMain::ReadHistoryOfChosen() {
  if (historyPage_->ShowsClinic()) {
    historyPatients_->SetPatients(ClinicPatients());
    // A patient no longer among them: every row again.
    clinic_->History().SetPatient(IdentifierOf(historyPatients_->Chosen()));
    return;
  }
  boxes_.Reported([this] {
    historyPatients_->SetPatients(AssignedPatients());
    dm_.SetPatientFilter(historyPatients_->Chosen());
    dm_.ReadHistory();
  });
}

// The history page shows what Start and Clear Data moved aside, read afresh each time it is
// shown. Export and Clear Data do not apply to it.
void TFrmMain::ToggleHistory() {
  isShowingHistory_ = !isShowingHistory_;
  if (isShowingHistory_) {
    isShowingTrends_ = false;
    ReadHistoryOfChosen();
  }
  ShowChosenPage();
}

void TFrmMain::ToggleTrends() {
  isShowingTrends_ = !isShowingTrends_;
  if (isShowingTrends_) {
    isShowingHistory_ = false;
    // Read afresh each time: a download or Clear Data may have added results since.
    boxes_.Reported([this] {
      trendsPage_->SetPatients(AssignedPatients());
      trendsPage_->Load(dm_.Connection());
    });
  }
  ShowChosenPage();
}

void TFrmMain::ShowChosenPage() {
  pgDataList_->setCurrentIndex(isShowingHistory_ ? 1 : isShowingTrends_ ? 2 : 0);
  EnableCommands();
  btnHis_->setChecked(isShowingHistory_);
  btnTrends_->setChecked(isShowingTrends_);
  mnuTrends_->setChecked(isShowingTrends_);
  mnuSaveTrends_->setEnabled(isShowingTrends_);
}

void TFrmMain::SaveTrends() {
  const std::string meter(TrimmedAscii(trendsPage_->Meter()));
  const auto path =
      ExportFileChooser(saveDialog_, *this, texts_, Now)
          .Choose(
              {texts_.LangText("PNG or PDF picture"), "*.png *.pdf", texts_.LangText("Save Trends"),
               "Trends " + (meter.empty() ? std::string() : meter + " ") + FirstExportName(Now()),
               texts_.LangText(ExportNotes::kPatientData)},
              ".png");
  if (path && boxes_.Reported([&] { trendsPage_->Save(*path, paths_.OwnFiles()); }))
    SetStatusText(kStatusPanel, "Trends saved: " + *path);
}

void TFrmMain::ShowClinicState(const ClinicState& state) {
  // The panel's words are short enough for its width in every language; the sentence, with the
  // server's reason for the administrator, is its tooltip and its accessible name.
  QString shown;
  QString said;
  switch (state.kind) {
    case ClinicState::Kind::Connected:
      shown = said = ToQString(texts_.LangText("Clinic store: connected"));
      break;
    case ClinicState::Kind::Sending:
      shown = said =
          ToQString(texts_.LangText("Clinic store: sending %1 results")).arg(state.waiting);
      break;
    case ClinicState::Kind::Unreachable:
      shown = ToQString(texts_.LangText("Clinic store: %1 waiting since %2"))
                  .arg(state.waiting)
                  .arg(ToQString(state.since));
      said = ToQString(texts_.LangText("Clinic store: unreachable since %1, %2 results waiting"))
                 .arg(ToQString(state.since))
                 .arg(state.waiting);
      break;
    case ClinicState::Kind::Refused:
      shown = said = ToQString(texts_.LangText("Clinic store: refused"));
      break;
  }
  if (state.refused > 0) {
    shown = ToQString(texts_.LangText("%1; %2 refused")).arg(shown).arg(state.refused);
    said = ToQString(texts_.LangText("%1; %2 results refused by the store, kept here"))
               .arg(said)
               .arg(state.refused);
  }
  // Said once: the file or the store was found otherwise than the link kept it.
  if (!state.notice.empty()) SetStatusText(kStatusPanel, state.notice);
  lblClinic_->setText(shown);
  lblClinic_->setAccessibleName(said);
  lblClinic_->setToolTip(state.reason.empty() ? said
                                              : said + QLatin1Char('\n') + ToQString(state.reason));
  lblClinic_->setAccessibleDescription(ToQString(state.reason));
  // A choice made goes to the store at once.
  if (state.conflicts > 0 && patients_.SettleConflicts()) clinic_->Wake();
}

QString TFrmMain::EhrPanelName(const EhrDestination& destination) const {
  if (ehrDestinations_.size() == 1) return QStringLiteral("EHR");
  return destination.kind == EhrDestination::Kind::Fhir ? QStringLiteral("EHR FHIR")
                                                        : QStringLiteral("EHR HL7");
}

void TFrmMain::WakeEhr() {
  for (const auto& link : ehr_)
    link->Wake();
}

void TFrmMain::ShowEhrState(std::size_t destination, const EhrState& state) {
  // Short words in the panel; the sentence, with the receiver's reason, is its tooltip and its
  // accessible name. A failure is said here, never in a box: the link tries again by itself.
  const QString waiting = QString::number(state.waiting);
  const QString oldest =
      state.oldest.empty() ? QString() : QStringLiteral(" since %1").arg(ToQString(state.oldest));
  const QString name = EhrPanelName(ehrDestinations_[destination]);
  QLabel* panel = lblEhr_[destination];
  QString shown;
  QString said;
  switch (state.kind) {
    case EhrState::Kind::Delivered:
      shown = name + QStringLiteral(": delivered");
      said = state.last.empty() ? name + QStringLiteral(": nothing waits")
                                : name + QStringLiteral(": every result delivered, the last at %1")
                                             .arg(ToQString(state.last));
      break;
    case EhrState::Kind::Sending:
      shown = name + QStringLiteral(": %1 waiting%2").arg(waiting, oldest);
      said = name +
             QStringLiteral(": delivering %1 results, the oldest waiting%2").arg(waiting, oldest);
      break;
    case EhrState::Kind::Unreachable:
      shown = name + QStringLiteral(": unreachable since %1").arg(ToQString(state.since));
      said = name + QStringLiteral(": unreachable since %1, %2 results waiting%3")
                        .arg(ToQString(state.since), waiting, oldest);
      break;
    case EhrState::Kind::Refused:
      shown = name + QStringLiteral(": not sending");
      said = name + QStringLiteral(": not sending, %1 results waiting").arg(waiting);
      break;
  }
  if (state.refused > 0) {
    shown += QStringLiteral("; %1 refused").arg(state.refused);
    said += QStringLiteral("; %1 refused by the EHR").arg(state.refused);
  }
  panel->setText(shown);
  panel->setAccessibleName(said);
  panel->setToolTip(state.reason.empty() ? said
                                         : said + QLatin1Char('\n') + ToQString(state.reason));
  panel->setAccessibleDescription(ToQString(state.reason));
  boxes_.Reported([this] { dm_.DeliveriesChanged(); });
  // A message sent again from the list leaves it once the EHR takes it.
  if (refusals_) refusals_->Reload();
}

void TFrmMain::ShowEhrRefusals() {
  // The file's side of each destination, on the GUI thread's own connection: nothing here waits
  // for the network, the links send again.
  const auto refusedAt = [this](std::size_t destination, std::int64_t seq) {
    bool refused = false;
    boxes_.Reported([&] {
      const std::vector<OutboxRefusal> refusals =
          EhrOutbox(dm_.Connection(), ehrDestinations_[destination].name).Refusals();
      refused = std::any_of(refusals.begin(), refusals.end(),
                            [seq](const OutboxRefusal& r) { return r.id == seq; });
    });
    return refused;
  };
  EhrRefusalsDialog dialog(
      texts_,
      [this] {
        std::vector<EhrRefusal> refused;
        boxes_.Reported([&] {
          for (const EhrDestination& destination : ehrDestinations_) {
            for (EhrRefusal& refusal :
                 EhrOutbox(dm_.Connection(), destination.name).RefusedMessages())
              refused.push_back(std::move(refusal));
          }
        });
        return refused;
      },
      [this, refusedAt](std::int64_t seq) {
        for (std::size_t i = 0; i < ehr_.size(); ++i) {
          if (refusedAt(i, seq)) ehr_[i]->Retry(seq);
        }
      },
      [this, refusedAt](std::int64_t seq) {
        for (std::size_t i = 0; i < ehr_.size(); ++i) {
          if (!refusedAt(i, seq)) continue;
          boxes_.Reported([&] {
            EhrOutbox(dm_.Connection(), ehrDestinations_[i].name).Dismiss(seq, ThisActor());
          });
          ehr_[i]->Wake();
        }
      },
      this);
  refusals_ = &dialog;
  dialog.exec();
  refusals_ = nullptr;
}

void TFrmMain::RowsStored() {
  if (clinic_) clinic_->Wake();
  WakeEhr();
}

void TFrmMain::RememberExportFolder(const std::string& folder) {
  option_.ExportFolder = folder;
  try {
    SaveExportFolder(paths_.UserDir, folder);
  } catch (const std::exception& error) {
    // A settings file that cannot be written costs the next dialog its folder, not the export.
    dm_.Log().Write(std::string("Export folder not kept: ") + error.what());
  }
}

void TFrmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shown_) return;
  shown_ = true;
  ApplyAppearance();
  if (const QScreen* screen = this->screen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

void TFrmMain::ApplyAppearance() {
  // Translated as the About window's title is; a clinic's own title has no translation and stays.
  setWindowTitle(ToQString(texts_.LangText(option_.Title)));
  // The settings name the icon with Windows separators, relative to the program folder.
  const QString iconFile =
      FromFileName(paths_.AppDir) +
      FromFileName(option_.IconFile).replace(QLatin1Char('\\'), QLatin1Char('/'));
  QFile file(iconFile);
  if (!file.open(QIODevice::ReadOnly)) {
    // The window is shown all the same, with its caption.
    boxes_.Tell(Notice::Error(texts_.LangText("Cannot open file") + " \"" + ToFileName(iconFile) +
                              "\". " + file.errorString().toStdString()));
    return;
  }
  setWindowIcon(QIcon(iconFile));
}

void TFrmMain::BringToFront() {
  if (isMinimized()) {
    showNormal();
  } else {
    raise();
    activateWindow();
  }
}

void TFrmMain::SetStatusText(int panel, const std::string& text) {
  if (panel < 0 || panel >= 3) return;
  if (panel == kStatusPanel) status_ = ToQString(text);
  panels_[panel]->setText(ToQString(text));
}

void TFrmMain::ShowReceiving(bool receiving) {
  // The new download's rows are shown as they come.
  if (receiving && isShowingHistory_) ToggleHistory();
  if (receiving && isShowingTrends_) ToggleTrends();
  const QString caption = ToQString(texts_.LangText(receiving ? "Stop" : "Start"));
  btnAutoReadHB_->setChecked(receiving);
  btnAutoReadHB_->setIcon(PictureIcon(receiving ? kStop : kStart));
  btnAutoReadHB_->setText(caption);
  // The hint says what the button does now.
  btnAutoReadHB_->setToolTip(
      ToQString(texts_.LangText(receiving ? USER_TEXT("Stop downloading") : "Start downloading")));
  btnAutoReadHB_->setStatusTip(btnAutoReadHB_->toolTip());
  mniStartCom_->setIcon(PictureIcon(receiving ? kStop : kStart));
  // The menu keeps a keyboard accelerator in both states, as menus that assign them do.
  mniStartCom_->setText(receiving ? QStringLiteral("&") + caption
                                  : ToQString(texts_.LangText("&Start")));
  btnTestWrite_->setIcon(PictureIcon(receiving ? kLampOn : kLampOff));
  btnTestWrite_->setChecked(receiving);
}

void TFrmMain::EnableTransferLockedCommands(bool enabled) {
  // A transfer's rows are shown as they come, whichever page was shown when it began.
  if (!enabled && isShowingHistory_) ToggleHistory();
  if (!enabled && isShowingTrends_) ToggleTrends();
  // Once the transfer's last rows are stored, the patient its meter served last is proposed.
  // After what the transfer told, which says whether it was cut.
  if (enabled && !transferOver_) {
    boxes_.WhenShown([this] { patients_.Propose(dm_.qryCheckDataEntry, Session().PortWasLost()); });
  }
  transferOver_ = enabled;
  EnableCommands();
}

std::vector<Patient> TFrmMain::AssignedPatients() {
  Database& db = dm_.Connection();
  return HasPatientRegister(db) ? PatientRegister(db).Assigned() : std::vector<Patient>{};
}

std::vector<Patient> TFrmMain::ClinicPatients() {
  std::vector<Patient> patients;
  boxes_.Reported([&] {
    PatientRegister registry(dm_.Connection());
    for (const std::string& identifier : clinic_->History().Patients()) {
      if (auto patient = registry.ByIdentifier(identifier)) patients.push_back(std::move(*patient));
    }
  });
  std::sort(patients.begin(), patients.end(), ByName);
  return patients;
}

std::optional<std::string> TFrmMain::IdentifierOf(std::optional<std::int64_t> patient) {
  std::optional<std::string> identifier;
  if (patient) {
    boxes_.Reported([&] {
      if (auto found = PatientRegister(dm_.Connection()).ById(*patient))
        identifier = found->identifier;
    });
  }
  return identifier;
}

QTableView& TFrmMain::ShownGrid() {
  return isShowingHistory_ ? *dbGridEh1_ : *gridDataList_;
}

void TFrmMain::ShowPatientColumns() {
  // A file whose results have no patient shows its grids as designed.
  bool assigned = false;
  boxes_.Reported([&] { assigned = dm_.HasAssignedRows(); });
  if (!assigned || model_.ColumnOf("Patient") >= 0) return;
  SetGridColumns(true);
}

void TFrmMain::SetGridColumns(bool patients) {
  auto columns = ResultColumns::Make(texts_);
  if (patients) columns = ResultColumns::WithPatients(std::move(columns), texts_);
  if (!ehr_.empty()) columns = ResultColumns::WithDelivery(std::move(columns), texts_);
  for (auto [model, grid, fitter] : {std::tuple{&model_, gridDataList_, gridFitter_},
                                     std::tuple{&historyModel_, dbGridEh1_, historyFitter_}}) {
    // The fitter measures again at the model's reset, by the new designed widths.
    model->SetColumns(columns);
    fitter->Redesign(DesignedWidths(*grid));
    fitter->Fit();
  }
}

void TFrmMain::EnableCommands() {
  const bool results = !isShowingHistory_ && !isShowingTrends_;
  // Clear Data and Export Excel act on the result list, menu or toolbar alike; CSV and FHIR
  // export the list shown, the history too, but not the clinic's, which tesselctl export
  // --clinic reads from one snapshot of the store.
  const bool listed = !isShowingTrends_ && !(isShowingHistory_ && historyPage_->ShowsClinic());
  // A result of this workstation's lists is given to a patient, or its patient taken away.
  mnuAssignPatient_->setEnabled(transferOver_ && listed);
  mnuUnassignPatient_->setEnabled(transferOver_ && listed);
  for (QToolButton* button : {btnClearData_, btnExpExcel_})
    button->setEnabled(transferOver_ && results);
  mnuClearData_->setEnabled(transferOver_ && results);
  mnuExportExcel_->setEnabled(transferOver_ && results);
  mnuExportCsv_->setEnabled(transferOver_ && listed);
  mnuExportFhir_->setEnabled(transferOver_ && listed);
  for (QToolButton* button : {btnExit_, btnHis_, btnTrends_})
    button->setEnabled(transferOver_);
  mnuTrends_->setEnabled(transferOver_);
  mniExit_->setEnabled(transferOver_);
}

void TFrmMain::Export(ExportFormat format, GridRows& rows) {
  // The bundle names the results as a delivery to the EHR does, so a file posted by hand twice
  // is taken once.
  std::function<std::string(int)> identityOf;
  if (format == ExportFormat::Fhir) identityOf = LocalResultIdentities(dm_.Connection(), rows);
  export_.Run(format, rows, station_.Session().IsReceiving(), identityOf);
}

GridRows& TFrmMain::ShownRows() {
  if (isShowingHistory_) return dm_.qryCheckDataEntryHis;
  return dm_.qryCheckDataEntry;
}

void TFrmMain::ShowBusy(bool busy) {
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

void TFrmMain::ShowCurrentRow(int row) {
  gridDataList_->selectRow(row);
}

void TFrmMain::ReportProblem(const std::string& text) {
  SetStatusText(kStatusPanel, text);
}

std::string TFrmMain::RefusedRowsFate(const std::string&) const {
  return texts_.LangText("They are saved at the next Start.");
}

bool TFrmMain::Confirm(const std::string& question) {
  return boxes_.Confirm(question);
}

ExportView::Overwrite TFrmMain::AskOverwrite(const std::string& question) {
  switch (boxes_.Ask(question)) {
    case BoxAnswer::Yes:
      return Overwrite::Yes;
    case BoxAnswer::No:
      return Overwrite::No;
    case BoxAnswer::Cancel:
    case BoxAnswer::Ok:
      break;
  }
  return Overwrite::Cancel;
}

void TFrmMain::Tell(Notice notice) {
  boxes_.Tell(std::move(notice));
}

void TFrmMain::OnDeviceChange(DeviceChange change) {
  switch (change) {
    case DeviceChange::DeviceArrival:
      station_.Discovery().DeviceArrived();
      break;
    case DeviceChange::PortArrival:
      station_.Discovery().PortArrived();
      break;
    case DeviceChange::DeviceRemoval:
      station_.Discovery().DeviceRemoved();
      break;
    case DeviceChange::None:
      break;
  }
}

void TFrmMain::customEvent(QEvent* event) {
  if (event->type() != MeterQtEvent::EventType()) return;
  station_.Session().OnMeterEvent(static_cast<const MeterQtEvent*>(event)->Event());
}

bool TFrmMain::event(QEvent* event) {
  // The hint of the control under the mouse shows in panel 0 for as long as the mouse is there;
  // then the last status text is back.
  if (event->type() == QEvent::StatusTip) {
    const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
    panels_[kStatusPanel]->setText(tip.isEmpty() ? status_ : tip);
    return true;
  }
  return QMainWindow::event(event);
}

void TFrmMain::closeEvent(QCloseEvent* event) {
  std::string question = texts_.LangText("Are you sure to exit the program?");
  // The close box stays enabled during a transfer: what closing does to it is said.
  if (!transferOver_) {
    question += "\n\n" + texts_.LangText(
                             "A transfer from the meter is running. The results "
                             "received so far are stored; the rest stays on the "
                             "meter: send it again after the next start.");
  }
  if (!exiting_ && !boxes_.Confirm(question)) {
    event->ignore();
    return;
  }
  station_.Session().Close();
  // What the last stop told is seen before the window goes.
  boxes_.ShowTold();
  event->accept();
}

void TFrmMain::OpenUserGuide() {
  if (OpenDocument(paths_.GuideFile())) return;
  // Where the guide lies, for a viewer the user starts by hand.
  boxes_.Tell(Notice::Message(
      texts_.LangText("Can not load pdf file. Please check if the pdf reader is installed!"),
      paths_.GuideFile()));
}

void TFrmMain::ShowAbout() {
  if (about_) about_->exec();
}

void TFrmMain::ExitProgram() {
  if (!boxes_.Confirm(texts_.LangText("Are you sure to exit the program?"))) return;
  exiting_ = true;
  close();
}

}  // namespace tessel
