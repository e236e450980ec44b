#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>

#include "clinic/ClinicStation.h"
#include "download/DownloadStation.h"
#include "ehr/EhrLink.h"
#include "ehr/EhrOutbox.h"
#include "export/Exporter.h"
#include "meter/HBMeter.h"
#include "platform/UdevMonitor.h"
#include "shell/AppPaths.h"
#include "shell/Settings.h"
#include "shell/UserTextMarks.h"
#include "store/PatientRegister.h"
#include "ui/PatientCommands.h"
#include "ui/QtSaveDialog.h"
#include "ui/ResultGridModel.h"

class QAction;
class QLabel;
class QStackedWidget;
class QTableView;
class QToolButton;

namespace tessel {

class EhrRefusalsDialog;

class ColumnFitter;
class PatientChoice;

class TDM;
class TFrmAbout;
class HistoryPage;
class NoticeBoxes;
class TonePlayer;
class TrendsPage;
class UserTexts;

// The main window: toolbar, menus, the result grid, the history grid and the status bar, a view
// over the download session that it owns with the meter driver. GUI thread only.
class TFrmMain : public QMainWindow, public DownloadView, public ExportView, private ClinicWatcher {
  TESSEL_USER_TEXTS(TesselHB)

 public:
  // reloadSettings re-reads the paths and the settings file (InitAppPaths) at every Start/Stop.
  // The window looks for the meter's port in registry at once and at every device arrival. It
  // exports with the template data/template.xlsx of the program folder.
  // The core's notices and the window's questions go to boxes.
  TFrmMain(const AppPaths& paths, TGlobalOption& option, TDM& dm, const UserTexts& texts,
           NoticeBoxes& boxes, std::function<void()> reloadSettings, ComPortRegistry& registry,
           TonePlayer& tones, QWidget* parent = nullptr);
  ~TFrmMain() override;

  // Answers a later copy of the program: restore the window if minimised, else bring it forward.
  void BringToFront();

  DownloadSession& Session() { return station_.Session(); }
  CHBMeter& Meter() { return station_.Meter(); }
  UdevMonitor& DeviceMonitor() { return deviceMonitor_; }
  // Help ▸ About shows this window, made after the main window; it must outlive the menu.
  void SetAboutWindow(TFrmAbout* about) { about_ = about; }

  void SetStatusText(int panel, const std::string& text) override;
  void ShowReceiving(bool receiving) override;
  void EnableTransferLockedCommands(bool enabled) override;
  void ShowBusy(bool busy) override;
  void RowsStored() override;
  void ReportProblem(const std::string& text) override;
  std::string RefusedRowsFate(const std::string& rawLog) const override;
  bool Confirm(const std::string& question) override;
  void ShowCurrentRow(int row) override;
  Overwrite AskOverwrite(const std::string& question) override;
  void Tell(Notice notice) override;

 protected:
  void customEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void CreateMenus();
  void CreateToolBar();
  void CreatePages();
  void CreateStatusBar();
  void SetupGridColumns();
  // A grid's designed column widths; once shown, its columns follow their texts.
  ColumnFitter* FitColumns(QTableView& grid, bool readWhereLookedAt);
  // The History page shows the clinic's rows, or this workstation's; the clinic's are read from
  // the store the first time they are chosen.
  void ChooseClinicHistory(bool clinic);
  // Reads the history shown, this workstation's or the clinic's, of the patient chosen, among the
  // patients that its rows have.
  void ReadHistoryOfChosen();
  void ToggleHistory();
  void ToggleTrends();
  // Shows the page the History and Trends commands chose; the commands on the result list only
  // while it is shown.
  void ShowChosenPage();
  // The commands a transfer locks, and those of the result list while another page is shown.
  void EnableCommands();
  // The rows of the list shown: the result list's, or the history's.
  GridRows& ShownRows();
  // Export Excel always takes the result list; the CSV and FHIR exports the list shown.
  void Export(ExportFormat format, GridRows& rows);
  void SaveTrends();
  // Keeps the folder of the last export in the settings, for the next save dialog.
  void RememberExportFolder(const std::string& folder);
  void ApplyAppearance();
  void ExitProgram();
  void OnDeviceChange(DeviceChange change);
  void OpenUserGuide();
  // The state of the link to the clinic store, in the user's language. GUI thread.
  void ShowClinicState(const ClinicState& state);
  // The state of delivery to the EHR, in the status bar's words. GUI thread.
  // How delivery to the destination numbered destination stands.
  void ShowEhrState(std::size_t destination, const EhrState& state);
  // The messages the EHR refused, to send again or set aside for good.
  void ShowEhrRefusals();
  // The panel's name of a destination: "EHR", or with two "EHR HL7" and "EHR FHIR".
  QString EhrPanelName(const EhrDestination& destination) const;
  void WakeEhr();
  // What the clinic store's workers tell, taken to the GUI thread; nothing comes once the window
  // is gone.
  void StateChanged(const ClinicState& state) override;
  void PatientsTaken(bool shown) override;
  void HistoryArrived() override;
  void ShowAbout();
  // The grid of the page shown: the result list's or the history's.
  QTableView& ShownGrid();
  // The patient's columns, in both grids, once any result has a patient.
  void ShowPatientColumns();
  // Both grids' columns: the results', their patients' when patients, and how each row stands
  // with the EHR when a receiver is named.
  void SetGridColumns(bool patients);
  // The patients that results have. Throws DatabaseError.
  std::vector<Patient> AssignedPatients();
  // The patients whom the clinic's rows have, as far as this workstation's register has taken
  // them from the store.
  std::vector<Patient> ClinicPatients();
  std::optional<std::string> IdentifierOf(std::optional<std::int64_t> patient);

  const AppPaths& paths_;
  TGlobalOption& option_;
  const UserTexts& texts_;
  NoticeBoxes& boxes_;
  DownloadStation station_;  // its driver posts to this window
  UdevMonitor deviceMonitor_;
  TDM& dm_;
  ResultGridModel model_;
  ResultGridModel historyModel_;
  QtSaveDialog saveDialog_;
  PatientCommands patients_;
  Exporter export_;
  TFrmAbout* about_ = nullptr;
  QString status_;  // the last status text of panel 0, shown again when a hint clears
  bool isShowingHistory_ = false;
  bool isShowingTrends_ = false;
  bool transferOver_ = true;  // no transfer locks the commands
  bool exiting_ = false;
  bool shown_ = false;

  QLabel* lblClinic_ = nullptr;            // the clinic store's state, when one is named
  std::vector<QLabel*> lblEhr_;            // delivery to each destination of the EHR
  EhrRefusalsDialog* refusals_ = nullptr;  // while it is open
  QAction* mniStartCom_ = nullptr;
  QAction* mnuClearData_ = nullptr;
  QAction* mnuExportExcel_ = nullptr;
  QAction* mnuExportCsv_ = nullptr;
  QAction* mnuExportFhir_ = nullptr;
  QAction* mnuSaveTrends_ = nullptr;
  QAction* mnuTrends_ = nullptr;
  QAction* mniExit_ = nullptr;
  QAction* mnuAssignPatient_ = nullptr;
  QAction* mnuUnassignPatient_ = nullptr;
  QToolButton* btnAutoReadHB_ = nullptr;
  QToolButton* btnClearData_ = nullptr;
  QToolButton* btnExpExcel_ = nullptr;
  QToolButton* btnHis_ = nullptr;
  QToolButton* btnTrends_ = nullptr;
  QToolButton* btnExit_ = nullptr;
  QToolButton* btnPatients_ = nullptr;
  QToolButton* btnTestWrite_ = nullptr;
  QStackedWidget* pgDataList_ = nullptr;
  QTableView* gridDataList_ = nullptr;
  HistoryPage* historyPage_ = nullptr;
  QTableView* dbGridEh1_ = nullptr;  // the history page's grid
  std::unique_ptr<PatientChoice> historyPatients_;
  ColumnFitter* gridFitter_ = nullptr;  // children of their grids
  ColumnFitter* historyFitter_ = nullptr;
  TrendsPage* trendsPage_ = nullptr;
  QLabel* panels_[3] = {};
  // The model of the clinic's history goes before the history.
  std::unique_ptr<ResultGridModel> clinicModel_;
  // Last: their workers stop before what they tell goes.
  std::unique_ptr<ClinicStation> clinic_;
  std::vector<EhrDestination> ehrDestinations_;  // those the settings name
  std::vector<std::unique_ptr<EhrLink>> ehr_;    // one for each, in their order
};

}  // namespace tessel
