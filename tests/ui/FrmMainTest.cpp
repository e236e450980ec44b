// The main window offscreen over a real encrypted database and a real port on a socat
// pseudo-terminal: its columns, its controls by download state, and a download that fills it.

#include "ui/FrmMain.h"
#include "ui/LocaleDates.h"

#include "ui/FrmAbout.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QHostAddress>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include <QTcpServer>
#include <QTime>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QXYSeries>
#include <algorithm>
#include <filesystem>

#include "SocatPair.h"
#include "clinic/ClinicOutbox.h"
#include "clinic/ClinicSchema.h"
#include "clinic/Postgres.h"
#include "clinic/ThrowawayStore.h"
#include "platform/QtTranslator.h"
#include "shell/Actor.h"
#include "shell/Settings.h"
#include "shell/Translation.h"
#include "store/DataModule.h"
#include "store/PatientAssignments.h"
#include "store/PatientRegister.h"
#include "store/Sqlite.h"
#include "support/EventLoop.h"
#include "support/FhirServer.h"
#include "support/Hl7Receiver.h"
#include "support/Keys.h"
#include "support/Person.h"
#include "support/ProgramFolder.h"
#include "support/RecordingBox.h"
#include "support/Scripted.h"
#include "support/Workbook.h"
#include "ui/ElidedTextTip.h"
#include "ui/NoticeBoxes.h"

namespace tessel {
namespace {

namespace fs = std::filesystem;

using test::RunUntil;

// Each test gets its own program folder with settings, database and icons, and a pseudo-terminal
// pair that serves as the meter's cable. The constructor just lays out files; the program's
// objects are built by Open, so what they read at the start (APP.INI, ports.names, translations,
// rows) is set before it. Tests then drive the window by object names and wait with RunUntil,
// because transfers, stores and receivers make progress while the event loop turns.
class FrmMainTest : public ::testing::Test {
 protected:
  FrmMainTest() {
    // Without the recursive option, fs::copy on a folder takes the files directly in it and no
    // subfolders. Because it is a copy, the test of the missing icon can delete the folder without
    // touching the source tree.
    fs::copy(fs::path(APP_DIR) / "Image", dir.Path() / "Image");
    // The link makes end A of the pair the port COM5 that Port=5 names below. The program reads
    // there, and SendFromMeter writes to end B.
    fs::create_symlink(pair.A(), dir.Path() / "VEXADATA" / "ports" / "COM5");
    test::WriteFile(dir.Path() / "APP.INI", "[COMM]\nPort=5\n");
  }

  // The settings name the clinic store of service.
  void UseClinicStore(const std::string& service) {
    // This is the whole text of the settings file, so the port has to be repeated or the window
    // would lose the meter. Tests call it before Open; for a program already open they reset
    // window and dm and open again.
    test::WriteFile(dir.Path() / "APP.INI", "[COMM]\nPort=5\n[CLINIC]\nService=" + service + "\n");
  }

  // When fill is given, it writes through a connection of its own that closes before the data
  // module is built, so its rows and patients are there at the first read. A second Open in one
  // test needs window.reset() and then dm.reset(), in that order, because the window was built
  // over *dm. The return type must stay void: ASSERT_TRUE leaves the function with a plain return.
  void Open(const std::function<void(Database&)>& fill = {}) {
    if (fill) {
      Database db(folder.DbPath(), folder.kKey);
      fill(db);
    }
    paths = InitAppPaths(exeFile, option, boxes);
    dm = std::make_unique<TDM>(paths, texts, boxes, option, op);
    ASSERT_TRUE(dm->DataModuleCreate());
    // The callback runs InitAppPaths again on the same option object and drops the result, so
    // paths stays as it was set above. The ports and tones passed here are the fixture's, which
    // lets a test name the ports and read back what was played.
    window = std::make_unique<TFrmMain>(
        paths, option, *dm, texts, boxes, [this] { InitAppPaths(exeFile, option, boxes); }, ports,
        tones);
    window->show();
    // The view belongs to the window, so this pointer is good until window.reset(); the next Open
    // looks it up again.
    grid = window->findChild<QTableView*>(QStringLiteral("GridDataList"));
  }

  // The boxes shown so far: the window shows what it was told once control is back in its loop.
  const std::vector<test::RecordingBox::Shown>& Boxes() {
    // The reference returned is to the live list: it grows with later boxes and is emptied by
    // ClearBoxes, so an index such as Boxes()[0] counts from the last clearing.
    QCoreApplication::processEvents();
    return box.shown;
  }
  // Pending events are handled first, so that a box still on its way lands in the list and is
  // wiped with the others instead of turning up in the next check.
  void ClearBoxes() {
    QCoreApplication::processEvents();
    box.shown.clear();
  }

  // The number becomes part of the object name: Panel(0) reads StatBar0, the status, 1 the port
  // and 2 the version. The label is used without a null check, so the number must be that of an
  // existing panel.
  QString Panel(int panel) const {
    return window->findChild<QLabel*>(QStringLiteral("StatBar%1").arg(panel))->text();
  }
  // The name is the object name, not the caption, so a test finds its button whatever the
  // language. findChild gives null for an unknown name.
  QToolButton* Button(const char* name) const {
    return window->findChild<QToolButton*>(QLatin1String(name));
  }

  void SendFromMeter(const std::string& bytes) { test::SendFromMeter(pair.B(), bytes); }

  // The tests of the Excel export call this before exporting; the CSV, FHIR and picture exports
  // are tested without the template. copy_file throws when the target exists, so once per test is
  // enough.
  void CopyTemplate() {
    fs::create_directories(dir.Path() / "data");
    fs::copy_file(fs::path(APP_DIR) / "data" / "template.xlsx",
                  dir.Path() / "data" / "template.xlsx");
  }

  // An export from the menu (Export Excel unless named), the save dialog answered as a user
  // would: a name typed over the offered one. Returns the name offered.
  QString ExportThroughTheDialog(const std::string& out, const char* action = "mnuExportExcel") {
    QString offered;
    // trigger() below comes back when the dialog has been closed, so the answer has to be queued
    // beforehand: the zero timer fires inside the dialog's own event loop. For the same reason the
    // lambda may hold the local variables by reference, and offered is filled in by the time it is
    // returned.
    QTimer::singleShot(0, [&] {
      auto* dialog = window->findChild<QFileDialog*>(QStringLiteral("SaveDialog"));
      ASSERT_NE(dialog, nullptr);
      ASSERT_TRUE(RunUntil([&] { return dialog->isVisible(); }));
      // The offered name and the folder are read before the name is typed over; afterwards the
      // line edit would just give back the test's own path.
      offered = dialog->findChild<QLineEdit*>()->text();
      startedIn = dialog->directory().absolutePath().toStdString();
      dialog->findChild<QLineEdit*>()->setText(QString::fromStdString(out));
      // QFileDialog declares accept() as protected, so it is invoked by name through the
      // meta-object. In the same thread that is a direct call, as if the user had pressed Save.
      QMetaObject::invokeMethod(dialog, "accept");
    });
    window->findChild<QAction*>(QLatin1String(action))->trigger();
    return offered;
  }

  // What each row of the grid says of its delivery to the EHR, sorted.
  std::vector<std::string> DeliveryStates() const {
    // The place is asked by name because the grid's columns vary: the columns for the patient and
    // the delivery are not among the nine designed ones and appear when there is something to show
    // in them.
    const int delivery = static_cast<const ResultGridModel*>(grid->model())->ColumnOf("Delivery");
    std::vector<std::string> said;
    for (int row = 0; row < grid->model()->rowCount(); ++row)
      said.push_back(grid->model()->index(row, delivery).data().toString().toStdString());
    // Sorting by text puts the states in a fixed order whatever the rows' order: "Delivered ..."
    // before "Refused", "Set aside", "Waiting" and "Waiting for a patient". Callers rely on it
    // when they take front() for the delivered row and back() for the worst one.
    std::sort(said.begin(), said.end());
    return said;
  }

  std::string startedIn;  // the folder the last save dialog opened in
  // Members are built from here down and destroyed in reverse. The folder comes before the pair
  // that is given its path, the texts, boxes, ports and tones before the data module and the
  // window that use them, and dm before window. So at the end the window goes first, then dm, and
  // the folder after both.
  test::ProgramFolder folder{fs::path(APP_DIR) / "TesselHB"};
  test::TempDir& dir = folder.dir;
  tools::SocatPair pair{SOCAT_PATH, dir.Path().string()};
  const std::string exeFile = (dir.Path() / "TesselHB").string();
  // box.shown collects the boxes in the order they were raised, and box.answer is the reply to
  // questions raised after it is set. A test that needs No must therefore set it before the click
  // that asks.
  test::RecordingBox box;
  test::MapTranslator translator;
  // The texts work on the fixture's translator itself, not on a snapshot: the About test adds an
  // entry after Open and still sees it in the dialog it makes next.
  UserTexts texts{translator};
  NoticeBoxes boxes{box, texts};
  // Tests fill names before Open and read scans to see how often the window looked. Left empty, as
  // in most tests here, no port is listed and the one from APP.INI stays in force.
  test::ListedPorts ports;
  test::RecordingTones tones;
  TGlobalOption option;
  TOperator op;
  AppPaths paths;
  std::unique_ptr<TDM> dm;
  std::unique_ptr<TFrmMain> window;
  QTableView* grid = nullptr;
};

TEST_F(FrmMainTest, TheGridShowsTheDesignedColumnsReadOnly) {
  // Time has no entry here, so its title in the list below is the English source text: a missing
  // translation falls back to the key.
  translator.texts = {{"ID", "编号"}, {"Date", "日期"}};
  Open([](Database& db) {
    // The three rows lie around the edge of the rule for CHOL's colour: no value, exactly zero,
    // and a small value that is a real result. Rows 0, 1 and 2 of the grid are these, in the order
    // they are written.
    db.Execute(
        "INSERT INTO Result_Log (fPatientID, fMeterID, fCHOL_v, fCHOL_Unit, fCHOL_Flag) VALUES "
        "(-1000, 'empty', NULL, 'mg/dL', ''), (-1000, 'zero', 0, 'mg/dL', ''), "
        "(-1000, 'some', 0.1, 'mmol/L', '')");
  });
  // Only the visible columns: the hidden ones would reach assistive technology.
  const QAbstractItemModel* model = grid->model();
  QStringList titles;
  for (int column = 0; column < model->columnCount(); ++column)
    titles << model->headerData(column, Qt::Horizontal).toString();
  EXPECT_EQ(titles,
            (QStringList{"编号", "日期", "Time", "CHOL", "HDL", "TRIG", "LDL", "CHOL/HDL", "CHD"}))
      << "only ID, Date and Time are translated";
  EXPECT_EQ(grid->columnWidth(1), 140);
  EXPECT_EQ(grid->columnWidth(3), 120);
  EXPECT_EQ(grid->columnWidth(8), 79);

  ASSERT_EQ(model->rowCount(), 3);
  // An invalid variant means that the model names no colour and the view draws with its palette.
  // That is why the normal rows are checked with isValid() and the others with a colour.
  const auto cholColour = [&](int row) {
    return model->data(model->index(row, 3), Qt::ForegroundRole);
  };
  EXPECT_EQ(cholColour(0).value<QColor>(), QColor(Qt::white)) << "empty CHOL";
  EXPECT_EQ(cholColour(1).value<QColor>(), QColor(Qt::white)) << "CHOL 0";
  EXPECT_FALSE(cholColour(2).isValid()) << "CHOL 0.1 is drawn normally";
  EXPECT_FALSE(model->data(model->index(0, 0), Qt::ForegroundRole).isValid())
      << "only the CHOL column changes colour";
  // The stored number is 0.1, and the cell writes it with two decimals and its unit without a
  // blank between them.
  EXPECT_EQ(model->data(model->index(2, 3)).toString(), "0.10mmol/L");

  // The view's edit triggers and the model's flags are checked apart: the first stops a user from
  // opening an editor, the second tells everyone who asks the model, assistive technology
  // included, that the cell cannot be changed.
  EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_FALSE(model->flags(model->index(0, 0)) & Qt::ItemIsEditable);
  EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(grid->selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_FALSE(grid->horizontalHeader()->sectionsClickable()) << "titles do nothing";
}

TEST_F(FrmMainTest, ADownloadFillsTheGridAndTheControlsFollowIt) {
  Open();
  EXPECT_EQ(Panel(2), "Version:  1.0.0-20140107");
  EXPECT_EQ(Button("btnAutoReadHB")->text(), "Start");
  Button("btnAutoReadHB")->click();
  EXPECT_TRUE(window->Session().IsReceiving());
  EXPECT_EQ(Button("btnAutoReadHB")->text(), "Stop");
  EXPECT_EQ(Button("btnAutoReadHB")->toolTip(), "Stop downloading") << "the hint follows";
  EXPECT_EQ(Button("btnAutoReadHB")->statusTip(), "Stop downloading");
  EXPECT_TRUE(Button("btnAutoReadHB")->isChecked());
  EXPECT_EQ(Panel(0), "Start downloading...");
  EXPECT_EQ(Panel(1), "Listening COM 5");

  const std::string samples = SAMPLES_DIR;
  SendFromMeter(test::ReadFile(samples + "/transfer-3.txt"));
  // The lock is a passing state, seen between the first bytes and the end of the transfer. Nothing
  // from here to the next RunUntil turns the event loop, so the transfer stands still while the
  // buttons and menu commands are checked. A processEvents() or Boxes() in between could let it
  // finish and break these checks.
  ASSERT_TRUE(RunUntil([&] { return !Button("btnExit")->isEnabled(); }))
      << "the transfer locks Exit and Clear Data";
  EXPECT_FALSE(Button("btnClearData")->isEnabled());
  for (const char* action : {"mnuExportExcel", "mnuExportCsv", "mnuExportFhir"})
    EXPECT_FALSE(window->findChild<QAction*>(QLatin1String(action))->isEnabled()) << action;
  ASSERT_TRUE(RunUntil([&] { return Panel(0) == "Transfer done. Received 3"; }));
  EXPECT_TRUE(Button("btnExit")->isEnabled());
  EXPECT_TRUE(Button("btnClearData")->isEnabled());
  EXPECT_EQ(grid->model()->rowCount(), 3);
  EXPECT_EQ(grid->model()->data(grid->model()->index(1, 1)).toString(), "05-03-26 (D-M-Y)");
  window->grab().save(QString::fromLatin1(APP_DIR) + "/../FrmMain-after-download.png");

  // A transfer that begins while History is shown brings the result list back, its rows coming.
  Button("btnHis")->click();
  ASSERT_FALSE(grid->isVisible());
  // There is no Stop and Start before this transfer, so the same download goes on and its count
  // runs from 3 to 6. After a new Start the count begins again, as the history test shows with a
  // second "Received 3".
  SendFromMeter(test::ReadFile(samples + "/transfer-3.txt"));
  // The disabled History button is the sign that the transfer has begun. The checks below must
  // then come before the loop turns again.
  ASSERT_TRUE(RunUntil([&] { return !Button("btnHis")->isEnabled(); }));
  EXPECT_TRUE(grid->isVisible());
  EXPECT_FALSE(Button("btnHis")->isChecked());
  EXPECT_FALSE(Button("btnClearData")->isEnabled()) << "still locked by the transfer";
  ASSERT_TRUE(RunUntil([&] { return Panel(0) == "Transfer done. Received 6"; }));

  Button("btnAutoReadHB")->click();
  EXPECT_FALSE(window->Session().IsReceiving());
  EXPECT_EQ(Button("btnAutoReadHB")->text(), "Start");
  EXPECT_EQ(Button("btnAutoReadHB")->toolTip(), "Start downloading");
  EXPECT_EQ(Panel(0), "Stoped");
}

TEST_F(FrmMainTest, AClinicStoreThatIsAwayIsSaidWithWhatWaitsAndADownloadAddsToIt) {
  Open();
  EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("lblClinic")), nullptr)
      << "no clinic store named, nothing said of one";
  // A second run of the program over the same folder begins here, because the store's name is
  // taken from the settings at the start. The window has to go before the data module it was built
  // over.
  window.reset();
  dm.reset();

  // libpq takes a host that begins with a slash as the folder of the server's Unix socket. This
  // folder does not exist, so connecting fails at once, with no network or name lookup involved.
  UseClinicStore("host=" + (dir.Path() / "away").string() + " dbname=clinic");
  // The notice has two forms: the long one goes to the label's accessible name, the short one to
  // the text in the narrow panel. Both need a translation, or one of the checks below would meet
  // English words.
  translator.texts["Clinic store: unreachable since %1, %2 results waiting"] =
      "Praxisdatenbank: seit %1 nicht erreichbar, %2 Ergebnisse warten";
  translator.texts["Clinic store: %1 waiting since %2"] = "Praxisdatenbank: %1 warten seit %2";
  Open();
  auto* clinic = window->findChild<QLabel*>(QStringLiteral("lblClinic"));
  ASSERT_NE(clinic, nullptr);
  // The time in the middle cannot be foretold, so just the words before it and the words after it
  // are compared. The row count is part of the ending, so waiting(0) and waiting(3) tell the two
  // stages apart.
  const auto waiting = [&](int rows) {
    return RunUntil([&] {
      const QString said = clinic->accessibleName();
      return said.startsWith("Praxisdatenbank: seit ") &&
             said.endsWith(QStringLiteral(" nicht erreichbar, %1 Ergebnisse warten").arg(rows));
    });
  };
  ASSERT_TRUE(waiting(0)) << clinic->text().toStdString();
  EXPECT_NE(clinic->toolTip().toStdString().find("cannot be reached"), std::string::npos)
      << "the reason, for the administrator";
  // Always in view: a panel of the status bar, its words whole in the window's fixed width.
  EXPECT_EQ(clinic->text().toStdString().rfind("Praxisdatenbank: 0 warten seit ", 0), 0u);
  EXPECT_TRUE(clinic->isVisible());
  EXPECT_TRUE(window->statusBar()->isAncestorOf(clinic));
  // The label's corner is mapped to the window's coordinates to prove that it lies inside the
  // window. The next check is needed as well, since a QLabel cuts off words that do not fit
  // without giving any sign of it.
  EXPECT_TRUE(window->rect().contains(clinic->mapTo(window.get(), clinic->rect().bottomRight())));
  EXPECT_LE(clinic->fontMetrics().horizontalAdvance(clinic->text()),
            clinic->contentsRect().width());

  Button("btnAutoReadHB")->click();
  SendFromMeter(test::ReadFile(std::string(SAMPLES_DIR) + "/transfer-3.txt"));
  EXPECT_TRUE(waiting(3)) << "the stored rows wait, " << clinic->text().toStdString();
  Button("btnAutoReadHB")->click();
}

// The EHR away: said in its panel, never in a box, and every result delivered once it is back.
TEST_F(FrmMainTest, AnEhrThatIsAwayIsSaidInItsPanelAndGetsEveryResultOnceItIsBack) {
  Open();
  EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("lblEhr")), nullptr)
      << "no receiver named, nothing said of one";
  window.reset();
  dm.reset();

  QTcpServer free;
  // Listening lets the system pick a free port; closing it again leaves a number on which nobody
  // answers. The receiver is started later on this same number, so the settings need not change
  // between away and back.
  free.listen(QHostAddress::LocalHost);
  const int port = free.serverPort();
  free.close();
  test::WriteFile(dir.Path() / "APP.INI", "[COMM]\nPort=5\n[HL7]\nHost=127.0.0.1\nPort=" +
                                              std::to_string(port) + "\nAckTimeoutSeconds=5\n");
  Open([](Database& db) {
    for (const char* line : {"CHOL: 187 mg/dL", "CHOL: 5.17 mmol/L", "CHOL: 201 mg/dL"}) {
      Statement row(db,
                    "INSERT INTO Result_Log (fPatientID, fMeterID, fDate, fTime_String, fCHOL_s) "
                    "VALUES (-1000, 'LP-1', '2026-11-20 08:05:00.000', '08:05', ?)");
      row.Bind(1, std::string_view(line));
      row.Step();
    }
    const std::int64_t anna = PatientRegister(db).Add(test::Person("MRN-1", "Anna", "Schmidt"));
    // In a fresh database the rows above got the IDs 1, 2 and 3. The first two are given to Anna
    // and can be sent; the third has no patient, so it is not counted among the "2 results
    // waiting" and says "Waiting for a patient" instead.
    PatientAssignments(db, {"nurse", "desk-1"}).Assign({1, 2}, anna);
  });
  auto* ehr = window->findChild<QLabel*>(QStringLiteral("lblEhr"));
  ASSERT_NE(ehr, nullptr);
  ASSERT_TRUE(RunUntil([&] { return ehr->text().startsWith("EHR: unreachable since "); }))
      << ehr->text().toStdString();
  EXPECT_TRUE(
      ehr->accessibleName().endsWith(", 2 results waiting since " + ehr->accessibleName().right(5)))
      << ehr->accessibleName().toStdString();
  EXPECT_NE(ehr->toolTip().toStdString().find("cannot be reached"), std::string::npos)
      << "the reason, for the administrator";
  EXPECT_TRUE(window->statusBar()->isAncestorOf(ehr));
  EXPECT_LE(ehr->fontMetrics().horizontalAdvance(ehr->text()), ehr->contentsRect().width());
  // Each row says how it stands, in the user's language.
  const int delivery = static_cast<const ResultGridModel*>(grid->model())->ColumnOf("Delivery");
  ASSERT_GE(delivery, 0);
  EXPECT_EQ(grid->model()->headerData(delivery, Qt::Horizontal).toString(), "Sent to the EHR");
  const auto states = [&] { return DeliveryStates(); };
  EXPECT_EQ(states(), (std::vector<std::string>{"Waiting", "Waiting", "Waiting for a patient"}));

  // Back, it takes the first and refuses the second for its content.
  test::Receiver receiver(dir.Path() / "ehr", {"--answers", "AA,AE"}, port);
  // Nothing here prompts the window: it has to try again by itself after the receiver came up,
  // hence the long limit. AA, HL7's code for accepted, answers the first message and AE, its code
  // for an application error, the second, which gives one delivered and one refused.
  ASSERT_TRUE(RunUntil([&] { return ehr->text() == "EHR: delivered; 1 refused"; }, 20000))
      << ehr->text().toStdString();
  // Two messages for three results: the one without a patient was not sent.
  EXPECT_EQ(receiver.Log().size(), 2u);
  // This keeps the first two characters of HH:mm, the hour. A minute that passes between the
  // delivery and this line makes no difference, while the time is still seen to be there.
  const std::string at = QTime::currentTime().toString("HH:mm").toStdString().substr(0, 2);
  ASSERT_TRUE(RunUntil([&] { return states().front().rfind("Delivered " + at, 0) == 0; }))
      << states().front();
  EXPECT_EQ(states()[1], "Refused");
  EXPECT_EQ(states()[2], "Waiting for a patient");
  for (int row = 0; row < grid->model()->rowCount(); ++row) {
    const QModelIndex cell = grid->model()->index(row, delivery);
    EXPECT_EQ(cell.data(Qt::ToolTipRole).toString().toStdString(),
              cell.data().toString() == "Refused"
                  ? "AE: Application internal error; PID-3 is not known here"
                  : "")
        << "the receiver's words are the refused row's tooltip";
  }
  EXPECT_TRUE(Boxes().empty()) << "a receiver away is no reason for a box";
}

TEST_F(FrmMainTest, TheClinicsHistoryShowsEveryWorkstationAndFollowsNewRows) {
  test::ThrowawayStore store;
  // This second connection, as the role postgres, plays the other workstations. It sets up the
  // tables and then writes rows, patients and assignments behind the window's back, so what the
  // window shows of them must have come from the store.
  PgConnection owner(store.Conninfo("postgres"));
  SetUpClinicSchema(owner);
  const auto add = [&](const char* workstation, int id, const char* date) {
    owner.Execute(
        "INSERT INTO clinic_results (workstation, local_file, local_id, fdate, fmeterid) "
        "VALUES ($1, 'f', $2, $3, ' LP-1')",
        {std::string(workstation), std::to_string(id), std::string(date)});
  };
  // Both rows have the local number 1; the workstation is what tells them apart. The second was
  // measured a day later, so it is expected first in the list.
  add("desk_a", 1, "2026-03-05 09:41:00.000");
  add("desk_b", 1, "2026-03-06 10:00:00.000");
  UseClinicStore(store.Conninfo("postgres"));
  Open();
  Button("btnHis")->click();
  auto* source = window->findChild<QComboBox*>(QStringLiteral("cbHistorySource"));
  ASSERT_NE(source, nullptr);
  source->setFocus();
  // The event is handed straight to the combo box, which moves from this workstation to the clinic
  // as it does for a user's Down key. The same event object is sent to the patient box further
  // down.
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  QCoreApplication::sendEvent(source, &down);
  auto* clinic = window->findChild<QTableView*>(QStringLiteral("ClinicHistoryGrid"));
  // The view is shown before its data is there, so both conditions are waited for. The lambda for
  // the workstations uses the model without a check and relies on this line.
  ASSERT_TRUE(RunUntil([&] { return clinic->isVisible() && clinic->model(); }));
  const auto workstations = [&] {
    QStringList shown;
    for (int row = 0; row < clinic->model()->rowCount(); ++row)
      shown << clinic->model()->index(row, 0).data().toString();
    return shown.join(' ');
  };
  EXPECT_TRUE(RunUntil([&] { return workstations() == "desk_b desk_a"; }))
      << workstations().toStdString();
  EXPECT_EQ(clinic->model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
            "Workstation");
  EXPECT_FALSE(window->findChild<QAction*>(QStringLiteral("mnuExportCsv"))->isEnabled());
  auto* patients = window->findChild<QComboBox*>(QStringLiteral("cbHistoryPatient"));
  EXPECT_FALSE(patients->isVisible()) << "no row has a patient";

  add("desk_c", 1, "2026-03-07 08:00:00.000");
  EXPECT_TRUE(RunUntil([&] { return workstations() == "desk_c desk_b desk_a"; }))
      << "a new row is shown as it arrives: " << workstations().toStdString();

  // A patient given to a row at any workstation is named beside it.
  owner.Execute(
      "INSERT INTO clinic_patients (identifier, identifier_system, first_name, middle_name, "
      "last_name, birth_date, gender, phone, email) VALUES ('MRN-1', 'urn:example:mrn', 'Anna', "
      "'', 'Schmidt', '1970-03-05', 'female', '', '')");
  // The values follow the table's column order: workstation, local file, local number, patient
  // identifier. The first three must match the desk_b row added above, or the name would belong to
  // no result.
  owner.Execute("INSERT INTO clinic_assignments VALUES ('desk_b', 'f', 1, 'MRN-1')");
  int patient = -1;
  for (int column = 0; column < clinic->model()->columnCount(); ++column) {
    if (clinic->model()->headerData(column, Qt::Horizontal).toString() == "Patient")
      patient = column;
  }
  // The Patient column must exist already, since the event loop has not turned since the
  // assignment was written. Just the name in it has to be waited for. It is expected in row 1,
  // because desk_c's newer row has pushed desk_b's down from the top.
  ASSERT_GE(patient, 0);
  EXPECT_TRUE(RunUntil(
      [&] { return clinic->model()->index(1, patient).data().toString() == "Anna Schmidt"; }));
  EXPECT_EQ(clinic->model()->index(0, patient).data().toString(), "");

  // She can be chosen once this workstation has taken her from the store, and narrows the
  // clinic's rows to hers, as a user chooses her by keys.
  ASSERT_TRUE(RunUntil([&] { return patients->isVisible() && patients->count() == 2; }, 15000));
  // Entry 0 stands for no narrowing, as the Up key below shows by bringing back the three rows.
  // Anna is therefore entry 1, and the box counts two.
  EXPECT_EQ(patients->itemText(1), "Anna Schmidt (MRN-1)");
  patients->setFocus();
  QCoreApplication::sendEvent(patients, &down);
  EXPECT_TRUE(RunUntil([&] { return workstations() == "desk_b"; })) << workstations().toStdString();
  QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
  QCoreApplication::sendEvent(patients, &up);
  EXPECT_TRUE(RunUntil([&] { return workstations() == "desk_c desk_b desk_a"; }))
      << workstations().toStdString();

  // The store ends the window's connections, as a restart does; what arrives meanwhile is read
  // once it is reached again.
  owner.Execute(
      "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() "
      "AND pid <> pg_backend_pid()");
  // The condition on pg_backend_pid() above spared this connection, so it can still write while
  // the window's are gone. No notice of the row can reach the window, which has to read afresh
  // after connecting again. The date is the oldest of the four, so the row belongs at the end.
  add("desk_d", 1, "2026-03-04 08:00:00.000");
  EXPECT_TRUE(RunUntil([&] { return workstations() == "desk_c desk_b desk_a desk_d"; }, 15000))
      << workstations().toStdString();

  source->setCurrentIndex(0);
  EXPECT_TRUE(window->findChild<QAction*>(QStringLiteral("mnuExportCsv"))->isEnabled());
  EXPECT_FALSE(patients->isVisible()) << "no row of this workstation has a patient";
}

TEST_F(FrmMainTest, APatientRenamedAtAnotherWorkstationIsShownByTheNewName) {
  test::ThrowawayStore store;
  PgConnection owner(store.Conninfo("postgres"));
  SetUpClinicSchema(owner);
  UseClinicStore(store.Conninfo("postgres"));
  Open([](Database& db) {
    db.Execute(
        "INSERT INTO Result_Log (fPatientID, fMeterID, fDateTime) VALUES (-1000, "
        "' LP-000123', '2026-03-05 09:41:00.000')");
    PatientAssignments(db, {"clara", "desk"})
        .Assign({1}, PatientRegister(db).Add(test::Person("MRN-0042", "Anna", "Schmidt")));
  });
  const int patient = static_cast<const ResultGridModel*>(grid->model())->ColumnOf("Patient");
  ASSERT_GE(patient, 0);
  ASSERT_EQ(grid->model()->index(0, patient).data().toString(), "Anna Schmidt");
  // The patient and her result must be in the store before the UPDATE below: on empty tables it
  // would change nothing, and the new name would be waited for in vain.
  ASSERT_TRUE(RunUntil(
      [&] { return owner.Execute("SELECT count(*) FROM clinic_assignments").Text(0, 0) == "1"; },
      15000))
      << "the patient and her result reach the store";

  // There is no WHERE because the store holds this one patient. The window is not touched; the
  // name has to travel from the store to the local register and on to the grid.
  owner.Execute("UPDATE clinic_patients SET last_name = 'Schmidt-Weber'");
  EXPECT_TRUE(RunUntil(
      [&] { return grid->model()->index(0, patient).data().toString() == "Anna Schmidt-Weber"; },
      15000))
      << grid->model()->index(0, patient).data().toString().toStdString();
}

TEST_F(FrmMainTest, APatientChangedHereAndAtAnotherWorkstationIsTheUsersChoice) {
  test::ThrowawayStore store;
  PgConnection owner(store.Conninfo("postgres"));
  SetUpClinicSchema(owner);
  const std::string setting = store.Conninfo("postgres");
  UseClinicStore(setting);
  Open([&](Database& db) {
    PatientRegister(db).Add(test::Person("MRN-0042", "Anna", "Schmidt"));
    PgConnection clinic(setting);
    // Both sides must first hold the same version, or there would be nothing to compare the
    // changes with. So the patient is sent to the store as an earlier run would have done, and the
    // two telephone numbers are changed after that.
    ClinicOutbox(db, setting).Send(clinic);
    // Changed here while the program was closed, and meanwhile at another workstation.
    Patient anna = *PatientRegister(db).ByIdentifier("MRN-0042");
    anna.phone = "+49 111";
    PatientRegister(db).Update(anna);
    owner.Execute("UPDATE clinic_patients SET phone = '+49 222'");
  });
  // This reads box.shown itself and not Boxes(): RunUntil is already turning the event loop, and
  // Boxes() would turn it once more from inside the condition.
  const auto asked = [&] {
    return std::any_of(box.shown.begin(), box.shown.end(), [](const auto& shown) {
      return shown.text.starts_with("Anna Schmidt (MRN-0042) was changed here");
    });
  };
  ASSERT_TRUE(RunUntil(asked, 15000));
  // The iterator points into the live list and is good until the next box is added. The checks on
  // it therefore stand before the next RunUntil.
  const auto question = std::find_if(box.shown.begin(), box.shown.end(), [](const auto& shown) {
    return shown.text.starts_with("Anna Schmidt (MRN-0042) was changed here");
  });
  EXPECT_NE(question->text.find("Here: Anna Schmidt, 1970-03-05, Female, +49 111\n"
                                "In the clinic store: Anna Schmidt, 1970-03-05, Female, +49 222"),
            std::string::npos)
      << question->text;
  EXPECT_EQ(question->buttons, BoxButtons::YesNoCancel);
  // The user kept this workstation's version (Yes): it reaches the store.
  EXPECT_TRUE(RunUntil(
      [&] { return owner.Execute("SELECT phone FROM clinic_patients").Text(0, 0) == "+49 111"; },
      15000));
}

TEST_F(FrmMainTest, AStoreLostInTheMiddleOfATransferHasEveryRowOnceItIsBack) {
  test::ThrowawayStore store;
  {
    PgConnection owner(store.Conninfo("postgres"));
    SetUpClinicSchema(owner);
    // The workstation gets a role of its own, which the settings below use. That makes it possible
    // to end just its connections later by the role's name.
    AddWorkstation(owner, store.Role("desk"));
  }
  // The window reaches the server through a socket that can go and come back.
  const fs::path socket = dir.Path() / ".s.PGSQL.5432";
  // libpq looks in the host folder for a socket named .s.PGSQL. and the port, 5432 by default. A
  // link of that name in the test's folder leads to the real one, so the store can vanish and
  // return for the window while the server runs on for the test.
  const fs::path server = fs::path(store.SocketDir()) / ".s.PGSQL.5432";
  fs::create_symlink(server, socket);
  UseClinicStore("host=" + dir.Path().string() + " dbname=" + store.Name() +
                 " user=" + store.Role("desk"));
  Open();
  auto* clinic = window->findChild<QLabel*>(QStringLiteral("lblClinic"));
  const auto says = [&](const char* start) {
    return RunUntil([&] { return clinic->accessibleName().startsWith(start); }, 20000);
  };
  ASSERT_TRUE(says("Clinic store: connected"));

  // The records of a year, in two parts with the store gone between them.
  const std::string year = test::ReadFile(std::string(SAMPLES_DIR) + "/year-of-results.txt");
  // The search starts in the middle of the text and finds the next blank line, which ends a
  // record; 2 steps past both line feeds. If the blank line is at 1000, the first part is the 1002
  // characters up to and including it, and the second begins with a whole record.
  const std::size_t half = year.find("\n\n", year.size() / 2) + 2;
  Button("btnAutoReadHB")->click();
  SendFromMeter(year.substr(0, half));
  // The link goes before the connections are ended. The other way round, the window could connect
  // again through it at once, and the second half would not meet a missing store.
  fs::remove(socket);
  // Removing the link does not disturb connections already open, so they are ended too. The filter
  // on the role leaves the rest of the server's users alone.
  PgConnection(store.Conninfo("postgres"))
      .Execute("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = '" +
               store.Role("desk") + "'");
  SendFromMeter(year.substr(half));
  ASSERT_TRUE(RunUntil([&] { return Panel(0).startsWith("Transfer done. Received "); }));
  Button("btnAutoReadHB")->click();
  // The count is taken from the local file now and compared with the store at the end. The
  // download has been stopped, so no more rows can come in between.
  const int rows = grid->model()->rowCount();
  EXPECT_GT(rows, 12) << "the local file has every record at once";
  EXPECT_TRUE(says("Clinic store: unreachable since ")) << clinic->text().toStdString();

  fs::create_symlink(server, socket);
  EXPECT_TRUE(says("Clinic store: connected")) << clinic->text().toStdString();
  PgConnection owner(store.Conninfo("postgres"));
  // The total and the number of different local numbers are joined into one text. With 400 rows
  // both must read 400: a smaller total would mean a lost row, a smaller second number a row
  // stored twice.
  EXPECT_EQ(owner.Execute("SELECT count(*) || ' ' || count(DISTINCT local_id) FROM clinic_results")
                .Text(0, 0),
            std::to_string(rows) + " " + std::to_string(rows))
      << "every row once";
}

TEST_F(FrmMainTest, AFrozenClinicStoreLeavesTheWindowAnswering) {
  test::ThrowawayStore store;
  PgConnection owner(store.Conninfo("postgres"));
  SetUpClinicSchema(owner);
  // The server makes the 2000 rows itself in one statement. The number is chosen against the
  // history's paging: the view must have rows left to ask for after the first page.
  owner.Execute(
      "INSERT INTO clinic_results (workstation, local_file, local_id, fdate, fmeterid) SELECT "
      "'desk', 'f', i, '2026-03-05 09:41:00.000', ' LP-1' FROM generate_series(1, 2000) i");
  UseClinicStore(store.Conninfo("postgres"));
  Open();
  Button("btnHis")->click();
  window->findChild<QComboBox*>(QStringLiteral("cbHistorySource"))->setCurrentIndex(1);
  auto* clinic = window->findChild<QTableView*>(QStringLiteral("ClinicHistoryGrid"));
  // The model knows the number of rows before it has read them, so the count alone does not prove
  // much. The text in the first cell shows that the first page is in.
  ASSERT_TRUE(RunUntil([&] {
    return clinic->model() && clinic->model()->rowCount() == 2000 &&
           clinic->model()->index(0, 0).data().toString() == "desk";
  }));

  // Every backend of the window stops answering; the next page it needs waits for the store.
  const PgResult backends = owner.Execute(
      "SELECT pid FROM pg_stat_activity WHERE datname = current_database() AND pid <> "
      "pg_backend_pid()");
  std::vector<pid_t> frozen;
  for (int row = 0; row < backends.Rows(); ++row)
    frozen.push_back(std::stoi(backends.Text(row, 0)));
  // A stopped process keeps its connection open and answers nothing. The window therefore gets no
  // error, as it would from a killed backend, and has to notice by the time that passes.
  for (const pid_t pid : frozen)
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
  // This makes the view ask for the last rows, which have not been read yet, so there is a request
  // waiting at the frozen store while the window is tested.
  clinic->scrollToBottom();
  QElapsedTimer answered;
  answered.start();
  bool ticked = false;
  // The timer can fire only if the window's thread comes back to its event loop. If that thread
  // waited for the store, ticked would be late and the elapsed time would pass 1000 ms.
  QTimer::singleShot(50, [&] { ticked = true; });
  EXPECT_TRUE(RunUntil([&] { return ticked; }, 2000));
  EXPECT_LT(answered.elapsed(), 1000) << "the window waited for the store";
  Button("btnHis")->click();
  EXPECT_TRUE(Button("btnAutoReadHB")->isEnabled()) << "the window goes on without its history";
  Button("btnHis")->click();
  auto* failure = window->findChild<QLabel*>(QStringLiteral("lblClinicHistory"));
  EXPECT_TRUE(RunUntil([&] { return !failure->text().isEmpty(); }, 15000))
      << "unread after the store's time to answer";
  // The stopped backends are woken again here. Between the loop that froze them and this one the
  // checks are EXPECTs, because an ASSERT would return from the test and leave them stopped.
  for (const pid_t pid : frozen)
    ::kill(pid, SIGCONT);
  EXPECT_TRUE(RunUntil(
      [&] {
        return failure->text().isEmpty() &&
               clinic->model()->index(1999, 0).data().toString() == "desk";
      },
      15000))
      << "read again once the store answers";
}

TEST_F(FrmMainTest, DevicesThatComeAndGoAreAnsweredWithTonesAndThePortPanel) {
  using Tones = std::vector<std::pair<int, int>>;
  const Tones rising{{500, 150}, {800, 150}};
  const Tones falling{{800, 150}, {500, 150}};
  test::WriteFile(dir.Path() / "APP.INI", "[COMM]\nPort=3\n");
  // The settings say port 3, but the USB bridge is listed as COM5. The window has to pass over
  // COM1, take 5 and write it back to APP.INI, which the two checks on the port confirm.
  ports.names = {"Communications Port (COM1)", "CP2102 USB to UART Bridge Controller (COM5)"};
  Open();
  EXPECT_EQ(ports.scans, 1) << "the window looks for the meter's port when it is made";
  EXPECT_EQ(option.Comm.Port, 5);
  EXPECT_NE(test::ReadFile(dir.Path() / "APP.INI").find("Port=5"), std::string::npos);
  EXPECT_TRUE(tones.played.empty());

  // Any device counts, the meter's or not.
  emit window->DeviceMonitor().DeviceChanged(DeviceChange::DeviceArrival);
  // The signal is emitted by the test in the window's own thread, so its handlers have run when
  // the emit returns. That is why tones, scans and panels are checked without waiting.
  EXPECT_EQ(tones.played, rising);
  EXPECT_EQ(ports.scans, 2);
  EXPECT_EQ(Panel(1), "Meter Device Connected");
  emit window->DeviceMonitor().DeviceChanged(DeviceChange::PortArrival);
  EXPECT_EQ(tones.played, rising) << "the port of an announced device only asks for a scan";
  EXPECT_EQ(ports.scans, 3);

  Button("btnAutoReadHB")->click();
  ASSERT_TRUE(window->Session().IsReceiving());
  EXPECT_EQ(Panel(1), "Listening COM 5");
  tones.played.clear();
  emit window->DeviceMonitor().DeviceChanged(DeviceChange::DeviceRemoval);
  EXPECT_EQ(tones.played, falling);
  EXPECT_FALSE(window->Session().IsReceiving()) << "a removal stops a running download";
  // The port is checked besides the session: stopping must also release the device, not just
  // change the button and the status.
  EXPECT_FALSE(window->Meter().Comm().PortOpen());
  EXPECT_EQ(Button("btnAutoReadHB")->text(), "Start");
  EXPECT_EQ(Panel(0), "Stoped");
  EXPECT_EQ(Panel(1), "");

  tones.played.clear();
  emit window->DeviceMonitor().DeviceChanged(DeviceChange::DeviceArrival);
  emit window->DeviceMonitor().DeviceChanged(DeviceChange::DeviceRemoval);
  // The list was cleared before both signals, so it holds the two rising tones and then the two
  // falling ones. This shows that an arrival and a removal close together are both answered, in
  // order.
  EXPECT_EQ(tones.played, (Tones{rising[0], rising[1], falling[0], falling[1]}));
  EXPECT_EQ(Panel(0), "Stoped");
  EXPECT_EQ(Panel(1), "") << "a removal while stopped empties the port panel";
  EXPECT_TRUE(Boxes().empty());
}

// The workbook's sheet holds cell by cell what the grid shows, the grid's date split into its
// order and its digits, one row under the titles for each grid row.
void ExpectSheetShowsGrid(const std::string& out, const QAbstractItemModel& model) {
  const test::SheetContents sheet = test::ReadSheet(out, "Sheet1");
  const auto Grid = [&](int row, int column) {
    return model.data(model.index(row, column)).toString().toStdString();
  };
  // Indexed by the sheet's column less one, this gives the grid's column. Sheet column 1 is grid
  // column 0, and columns 4 to 10 are grid columns 2 to 8. The -1 entries are sheet columns 2 and
  // 3, the two halves of the date, which are checked by themselves.
  const int gridColumns[] = {0, -1, -1, 2, 3, 4, 5, 6, 7, 8};
  // The sheet counts rows and columns from 1, and its row 1 holds the titles, so grid row 0 is
  // sheet row 2.
  for (int row = 0; row < model.rowCount(); ++row) {
    const std::string date = Grid(row, 1);  // "05-03-26 (D-M-Y)"
    const auto open = date.find(" (");
    ASSERT_NE(open, std::string::npos) << date;
    // For "05-03-26 (D-M-Y)" open is 8 and the length 16. The order starts at 10 and is 16 - 8 - 3
    // = 5 characters long, "D-M-Y"; the 3 are the blank and the two brackets. The digits are the
    // first 8 characters.
    EXPECT_EQ(sheet.At(row + 2, 2)->value, date.substr(open + 2, date.size() - open - 3));
    EXPECT_EQ(sheet.At(row + 2, 3)->value, date.substr(0, open));
    for (int column = 1; column <= 10; ++column) {
      if (gridColumns[column - 1] < 0) continue;
      // At gives null for a cell that is not in the sheet. The check also prints the row and
      // column, which a crash on the next line would not.
      ASSERT_NE(sheet.At(row + 2, column), nullptr) << row << ", " << column;
      ASSERT_EQ(sheet.At(row + 2, column)->value, Grid(row, gridColumns[column - 1]))
          << row << ", " << column;
    }
  }
  EXPECT_EQ(sheet.At(model.rowCount() + 2, 1), nullptr) << "nothing after the last row";
}

TEST_F(FrmMainTest, AnExportWritesTheGridsRowsToTheChosenWorkbook) {
  CopyTemplate();
  Open();
  Button("btnAutoReadHB")->click();
  SendFromMeter(test::ReadFile(std::string(SAMPLES_DIR) + "/transfer-3.txt"));
  ASSERT_TRUE(RunUntil([&] { return Panel(0) == "Transfer done. Received 3"; }));
  Button("btnExpExcel")->click();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "Please stop receiving first before you export the data!");
  // The refused click above opened no dialog, just the box. Stopping the download is what makes
  // the export below possible.
  Button("btnAutoReadHB")->click();

  const std::string out = dir.Dir() + "clinic results.xlsx";
  ClearBoxes();
  const QString offered = ExportThroughTheDialog(out);
  EXPECT_TRUE(offered.startsWith(QStringLiteral("OCHOL_"))) << offered.toStdString();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "Export to Excel finished!");

  ASSERT_EQ(grid->model()->rowCount(), 3);
  ExpectSheetShowsGrid(out, *grid->model());
  const test::SheetContents sheet = test::ReadSheet(out, "Sheet1");
  // Three rows under the titles fill sheet rows 2 to 4, so row 5 is the first that must be empty.
  EXPECT_EQ(sheet.At(5, 1), nullptr);
  EXPECT_EQ(grid->currentIndex().row(), 2) << "the grid followed the walk to the last row";

  // The History page has nothing to export.
  Button("btnHis")->click();
  EXPECT_FALSE(Button("btnExpExcel")->isEnabled());
  Button("btnHis")->click();
  EXPECT_TRUE(Button("btnExpExcel")->isEnabled());
}

TEST_F(FrmMainTest, AboutShowsTheTitleAndVersionAndCloses) {
  Open();
  translator.texts["VERSION"] = "Fassung";
  const auto Shown = [&](const TFrmAbout& about, const char* name) {
    return about.findChild<QLabel*>(QLatin1String(name))->text().toStdString();
  };
  // A translator without entries gives the source text, so this window shows the English label
  // beside the translated one made next.
  TFrmAbout untranslated(option, UserTexts(test::MapTranslator()), window.get());
  EXPECT_EQ(Shown(untranslated, "lblVersion"), "VERSION:1.0.0(20140107)");
  // The window is the parent, but about is a local variable. It is destroyed at the end of the
  // test and takes itself off its parent's children, so the fixture's window, which goes later,
  // does not delete it a second time.
  TFrmAbout about(option, texts, window.get());
  // From here on the menu command opens this very window, which is how the test can press its
  // button and read its state.
  window->SetAboutWindow(&about);
  EXPECT_EQ(Shown(about, "lblTitle"), "VEXA Diabetes Management System");
  EXPECT_EQ(Shown(about, "lblVersion"), "Fassung:1.0.0(20140107)");
  EXPECT_EQ(Shown(about, "lblCompany"), "VEXA Labs Inc.");
  EXPECT_EQ(about.size(), QSize(453, 301));
  EXPECT_EQ(about.minimumSize(), about.maximumSize()) << "fixed size";

  // Close, then the close box: each time the main window is as it was.
  for (const bool byButton : {true, false}) {
    // The command below returns once About is closed, so the closing is queued first and runs from
    // within the dialog. byButton may be captured by reference for the same reason.
    QTimer::singleShot(0, [&] {
      ASSERT_TRUE(RunUntil([&] { return about.isVisible(); }));
      about.grab().save(QString::fromLatin1(APP_DIR) + "/../FrmAbout.png");
      if (byButton) {
        about.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
      } else {
        about.close();
      }
    });
    window->findChild<QAction*>(QStringLiteral("mniAbout"))->trigger();
    EXPECT_FALSE(about.isVisible());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(Panel(2), "Version:  1.0.0-20140107");
  }
}

TEST_F(FrmMainTest, ContentOpensTheGuideOnlyWhenAViewerIsThere) {
  if (QGuiApplication::platformName() == QLatin1String("offscreen"))
    GTEST_SKIP() << "the offscreen platform opens no documents: ui.content_under_x runs this";
  Open();
  // The desktop's programs, as the test sets them: xdg-mime names the PDF viewer, xdg-open notes
  // what it was asked to open.
  const fs::path bin = dir.Path() / "bin";
  fs::create_directories(bin);
  const fs::path opened = dir.Path() / "opened";
  // The script writes its first argument without a line feed, so the file's content can be
  // compared with the address as it is.
  test::WriteFile(bin / "xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > '" + opened.string() + "'\n");
  const fs::path viewer = dir.Path() / "viewer";
  // While the file named viewer is missing, cat prints nothing, which is how xdg-mime answers when
  // no program is set for a type. Writing the file later installs a viewer without touching the
  // script.
  test::WriteFile(bin / "xdg-mime", "#!/bin/sh\ncat '" + viewer.string() + "' 2>/dev/null\n");
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  fs::permissions(bin / "xdg-mime", fs::perms::owner_all);
  const QByteArray path = qgetenv("PATH");
  // The test's folder goes in front of the old path and does not replace it, because the scripts
  // still need cat. The old value is put back at the end, as the environment belongs to the whole
  // process and the tests after this one.
  qputenv("PATH", QByteArray::fromStdString(bin.string()) + ":" + path);
  QAction* content = window->findChild<QAction*>(QStringLiteral("mniContent"));
  const std::string message = "Can not load pdf file. Please check if the pdf reader is installed!";

  content->trigger();  // no guide
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, message);
  EXPECT_EQ(Boxes()[0].detail, (dir.Path() / "UserGuide.pdf").string()) << "where the guide lies";
  EXPECT_EQ(Boxes()[0].caption, "Message");

  test::WriteFile(dir.Path() / "UserGuide.pdf", "%PDF-1.4\n");
  content->trigger();  // no viewer
  EXPECT_EQ(Boxes().size(), 2u);
  EXPECT_FALSE(fs::exists(opened)) << "nothing is started without a viewer";

  test::WriteFile(viewer, "org.gnome.Evince.desktop\n");
  content->trigger();
  EXPECT_EQ(Boxes().size(), 2u) << "no message when a viewer takes it";
  // The opener runs in a process of its own, so its result is waited for. The shell creates the
  // file empty before printf writes to it, hence the check on its size as well.
  EXPECT_TRUE(RunUntil([&] { return fs::exists(opened) && fs::file_size(opened) > 0; }));
  EXPECT_EQ(test::ReadFile(opened), "file://" + (dir.Path() / "UserGuide.pdf").string());
  qputenv("PATH", path);
}

TEST_F(FrmMainTest, ClearDataAnswersFromTheToolbarAndTheMenu) {
  Open([](Database& db) {
    db.Execute("INSERT INTO Result_Log (fPatientID, fMeterID) VALUES (-1000, 'kept')");
  });
  box.answer = BoxAnswer::No;
  Button("btnClearData")->click();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "Are you sure to clear the data?");
  EXPECT_EQ(grid->model()->rowCount(), 1) << "No keeps the rows";

  box.answer = BoxAnswer::Yes;
  // The same command is given from the menu this time, with Yes. The rows, the status panel and
  // the next click then show its effect.
  window->findChild<QAction*>(QStringLiteral("mnuClearData"))->trigger();
  EXPECT_EQ(grid->model()->rowCount(), 0);
  EXPECT_EQ(Panel(0), "Data Cleared");
  Button("btnClearData")->click();
  EXPECT_EQ(Boxes().back().text, "No Records!");
}

TEST_F(FrmMainTest, ClosingAsksFirst) {
  Open();
  box.answer = BoxAnswer::No;
  // close() returns false when the window refuses the close event, so the return value and the
  // visibility both have to show that No was heard.
  EXPECT_FALSE(window->close());
  EXPECT_TRUE(window->isVisible());
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "Are you sure to exit the program?");

  box.answer = BoxAnswer::Yes;
  // Exit leads to the same question as closing. One box from the refused close and one from here
  // make two; a third would mean that the button asked and the close event asked again.
  Button("btnExit")->click();
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(Boxes().size(), 2u) << "the toolbar's Exit asks once";
}

TEST_F(FrmMainTest, ClosingDuringATransferSaysWhatBecomesOfIt) {
  Open();
  Button("btnAutoReadHB")->click();
  SendFromMeter(test::ReadFile(std::string(SAMPLES_DIR) + "/transfer-3.txt"));
  ASSERT_TRUE(RunUntil([&] { return !Button("btnExit")->isEnabled(); })) << "a transfer runs";
  box.answer = BoxAnswer::No;
  EXPECT_FALSE(window->close());
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text,
            "Are you sure to exit the program?\n\nA transfer from the meter is running. The "
            "results received so far are stored; the rest stays on the meter: send it again "
            "after the next start.");
  // The refused close must leave the transfer alone: it runs on to its third record.
  ASSERT_TRUE(RunUntil([&] { return Panel(0) == "Transfer done. Received 3"; }));
}

// The texts of a grid's visible cells, row by row.
std::vector<QStringList> Cells(const QTableView& view) {
  std::vector<QStringList> rows;
  const QAbstractItemModel* model = view.model();
  for (int row = 0; row < model->rowCount(); ++row) {
    QStringList cells;
    for (int column = 0; column < model->columnCount(); ++column) {
      // Hidden columns are left out, so a position in a row's list counts the columns that can be
      // seen. Callers use this when mid(9) takes what follows the nine designed columns.
      if (!view.isColumnHidden(column)) cells << model->data(model->index(row, column)).toString();
    }
    rows.push_back(cells);
  }
  return rows;
}

// Every title and cell of a grid fits its column at the window's size: the text's width in the
// grid's font, with the item's margins and the grid line.
void ExpectNothingCut(const QTableView& view) {
  // Qt's item views leave the focus frame's margin and one pixel on both sides of a text, and the
  // grid line takes one more. With a margin of 2 that is 2 * (2 + 1) + 1 = 7 pixels.
  const int margins =
      2 * (view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1) + 1;
  const QAbstractItemModel* model = view.model();
  int total = 0;
  for (int column = 0; column < model->columnCount(); ++column) {
    if (view.isColumnHidden(column)) continue;
    const int width = view.columnWidth(column);
    total += width;
    const QString title = model->headerData(column, Qt::Horizontal).toString();
    EXPECT_LE(view.horizontalHeader()->fontMetrics().horizontalAdvance(title), width)
        << title.toStdString();
    for (int row = 0; row < model->rowCount(); ++row) {
      const QString text = model->data(model->index(row, column)).toString();
      EXPECT_LE(view.fontMetrics().horizontalAdvance(text) + margins, width)
          << view.objectName().toStdString() << " row " << row << ": " << text.toStdString();
    }
  }
  // A column can be wide enough for its texts and still lie outside the window, so the sum of the
  // widths is checked too.
  EXPECT_LE(total, view.viewport()->width()) << "no column lies beyond the window";
}

TEST_F(FrmMainTest, HistoryShowsEachRowAsTheGridShowedItAndNothingIsCut) {
  const std::string samples = SAMPLES_DIR;
  Open();
  auto* history = window->findChild<QTableView*>(QStringLiteral("DBGridEh1"));
  Button("btnAutoReadHB")->click();
  SendFromMeter(test::ReadFile(samples + "/two-meters-flags.txt"));
  ASSERT_TRUE(RunUntil([&] { return Panel(0) == "Transfer done. Received 3"; }));
  const std::vector<QStringList> first = Cells(*grid);
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0].join('|').toStdString(),
            " LPX-2026-00000000431|26-11-20 (Y-M-D)|08:05|>500mg/dL|<15mg/dL|212mg/dL|NA|NA| NA");
  EXPECT_EQ(first[1][0], " LPX-2026-00000000432") << "the whole ID, leading blank kept";
  EXPECT_EQ(first[1][3], "4.82mmol/L");
  EXPECT_EQ(first[1][5], ">7.35mmol/L");
  ExpectNothingCut(*grid);

  // A second download puts the first aside.
  Button("btnAutoReadHB")->click();
  // Stop and then Start: the new download moves the rows of the earlier one to the history and
  // empties the result list, so the count starts again and another "Received 3" is the right text
  // to wait for.
  Button("btnAutoReadHB")->click();
  SendFromMeter(test::ReadFile(samples + "/transfer-3.txt"));
  ASSERT_TRUE(RunUntil([&] { return Panel(0) == "Transfer done. Received 3"; }));
  Button("btnHis")->click();
  EXPECT_TRUE(history->isVisible());
  EXPECT_TRUE(Button("btnHis")->isChecked());
  EXPECT_FALSE(Button("btnClearData")->isEnabled());
  std::vector<QStringList> shown = Cells(*history);
  ASSERT_EQ(shown.size(), 3u);
  std::reverse(shown.begin(), shown.end());  // newest first
  EXPECT_EQ(shown, first) << "the same texts as the result grid showed";
  ExpectNothingCut(*history);
  window->grab().save(QString::fromLatin1(APP_DIR) + "/../FrmMain-history.png");

  // Start from the History page shows the new download's rows.
  Button("btnAutoReadHB")->click();
  ASSERT_FALSE(window->Session().IsReceiving());
  Button("btnAutoReadHB")->click();
  EXPECT_TRUE(grid->isVisible()) << "Start switches to the result page";
  EXPECT_FALSE(Button("btnHis")->isChecked());
  EXPECT_TRUE(Button("btnClearData")->isEnabled());
  SendFromMeter(test::ReadFile(samples + "/transfer-3.txt"));
  ASSERT_TRUE(RunUntil([&] { return Panel(0) == "Transfer done. Received 3"; }));
  EXPECT_EQ(grid->model()->rowCount(), 3);

  Button("btnHis")->click();
  // The three rows of the first transfer and the three of the second were put aside by the two
  // later Starts. The third transfer's rows are still in the result list and are not counted here.
  EXPECT_EQ(history->model()->rowCount(), 6) << "read afresh when shown";
  Button("btnHis")->click();
  EXPECT_TRUE(grid->isVisible());
}

// Result rows of every kind of value text, with import times that grow row by row.
void FillResults(Database& db, int rows) {
  // One transaction holds the whole fill. Outside one, SQLite would commit after each insert,
  // which is slow for thousands of rows.
  Transaction transaction(db);
  Statement insert(db,
                   "INSERT INTO Result_Log (fPatientID, fMeterType, fMeterID, fDateTime, fDate, "
                   "fDateTime_String, fTime_String, fCHOL_v, fCHOL_Unit, fCHOL_Flag, fHDL_v, "
                   "fHDL_Unit, fCHD_s) VALUES (-1000, 1, ?, ?, ?, 'Y-M-D', '08:05', ?, ?, ?, ?, "
                   "?, ?)");
  const char* units[] = {"mg/dL", "mmol/L"};
  const char* flags[] = {"", ">", "<", "NA"};
  for (int i = 0; i < rows; ++i) {
    // The prepared statement is used again for each row; after a step it has to be reset before
    // new values can be bound.
    insert.Reset();
    const std::string seconds = std::to_string(10 + i % 50);
    insert.Bind(1, " LP-" + std::to_string(i));
    // Row 1234 gives day 10 + 1, minute 10 + 24 % 20 = 14 and second 10 + 34 = 44: 2026-11-11
    // 09:14:44. The parts start at 10 so that they have two digits, which makes the order as text
    // the order in time. The day stays within November for up to 21000 rows.
    insert.Bind(2, "2026-11-" + std::to_string(10 + i / 1000) +
                       " 09:" + std::to_string(10 + i / 50 % 20) + ":" + seconds + ".000");
    insert.Bind(3, "2026-11-20 08:05:00.000");
    insert.Bind(4, 100 + i * 0.37);
    insert.Bind(5, units[i % 2]);
    insert.Bind(6, flags[i % 4]);
    // The values grow in small steps, so neighbouring rows differ and a cell exported from the
    // wrong row would be noticed.
    insert.Bind(7, 1 + i * 0.01);
    insert.Bind(8, units[i / 2 % 2]);
    insert.Bind(9, std::to_string(i % 7));
    insert.Step();
  }
  transaction.Commit();
}

TEST_F(FrmMainTest, AnExportOfThousandsOfRowsHoldsEveryCellTheGridShows) {
  CopyTemplate();
  Open([](Database& db) { FillResults(db, 3000); });
  const std::string out = dir.Dir() + "long.xlsx";
  ExportThroughTheDialog(out);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "Export to Excel finished!");
  ASSERT_EQ(grid->model()->rowCount(), 3000);
  ExpectSheetShowsGrid(out, *grid->model());
  EXPECT_EQ(grid->currentIndex().row(), 2999);
}

TEST_F(FrmMainTest, TheSaveDialogStartsWhereTheLastExportWentFromOneRunToTheNext) {
  Open([](Database& db) { FillResults(db, 3); });
  ExportThroughTheDialog(dir.Dir() + "first", "mnuExportCsv");
  EXPECT_EQ(startedIn, QDir::homePath().toStdString()) << "the home folder the first time";
  const fs::path clinic = dir.Path() / "clinic exports";
  fs::create_directories(clinic);
  // The name is typed without an ending; the next check looks for results.csv, so the export has
  // added it.
  ExportThroughTheDialog((clinic / "results").string(), "mnuExportCsv");
  ASSERT_TRUE(fs::exists(clinic / "results.csv"));
  // These options start with their defaults, so a folder found in them after loading can only have
  // come from the settings file.
  TGlobalOption reread;
  LoadAppSettings(paths.UserDir, reread);
  EXPECT_EQ(reread.ExportFolder, clinic.string()) << "kept in the user's settings";

  // The next run starts there.
  window.reset();
  dm.reset();
  Open();
  ClearBoxes();
  ExportThroughTheDialog((clinic / "again").string(), "mnuExportCsv");
  EXPECT_EQ(startedIn, clinic.string());
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "Export to CSV finished!");
}

TEST_F(FrmMainTest, CsvAndFhirFromTheFileMenuHoldWhatTheGridShows) {
  Open([](Database& db) { FillResults(db, 40); });
  const std::string csv = dir.Dir() + "results";
  EXPECT_EQ(ExportThroughTheDialog(csv, "mnuExportCsv").left(6), "OCHOL_");
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "Export to CSV finished!");
  EXPECT_TRUE(Boxes()[0].detail.starts_with(csv + ".csv\n\nOnly your user account can open "
                                                  "this file"))
      << "the box names the file, which is the exporter's alone: " << Boxes()[0].detail;
  std::vector<QStringList> lines;
  // Lines end in CR LF, so the text after the last one is an empty piece, which is skipped.
  // Splitting at the commas is enough because no cell of these rows holds one.
  for (const QString& line : QString::fromStdString(test::ReadFile(csv + ".csv")).split("\r\n"))
    if (!line.isEmpty()) lines.push_back(line.split(','));
  ASSERT_EQ(lines.size(), 41u);
  EXPECT_EQ(lines[0].join(','),
            "ID,Date,Time,CHOL,HDL,TRIG,LDL,CHOL/HDL,CHD,Patient,Patient identifier");
  std::vector<QStringList> shown = Cells(*grid);
  // Nobody's results: the patient's two columns stay empty.
  for (QStringList& row : shown)
    row << ""
        << "";
  EXPECT_EQ(std::vector<QStringList>(lines.begin() + 1, lines.end()), shown);

  ExportThroughTheDialog(dir.Dir() + "bundle", "mnuExportFhir");
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[1].text, "Export to FHIR finished!");
  const std::string bundle = test::ReadFile(dir.Dir() + "bundle.json");
  EXPECT_EQ(bundle.rfind("{\"resourceType\":\"Bundle\"", 0), 0u);

  // Refused as Export Excel is, while a download runs.
  Button("btnAutoReadHB")->click();
  // The command is triggered without the helper for the dialog, because it is refused with a box
  // before a dialog could open.
  window->findChild<QAction*>(QStringLiteral("mnuExportCsv"))->trigger();
  ASSERT_EQ(Boxes().size(), 3u);
  EXPECT_EQ(Boxes()[2].text, "Please stop receiving first before you export the data!");

  // On the History page the exports hold the rows shown there, the 40 that Start put aside;
  // the menu's commands of the result list are locked, as the toolbar's are.
  Button("btnAutoReadHB")->click();
  Button("btnHis")->click();
  // The commands are looked up by name at each use, so the same lines read their state on the
  // history page, on Trends and back on the result list.
  const auto action = [&](const char* name) {
    return window->findChild<QAction*>(QLatin1String(name));
  };
  EXPECT_FALSE(action("mnuClearData")->isEnabled());
  EXPECT_FALSE(action("mnuExportExcel")->isEnabled());
  EXPECT_TRUE(action("mnuExportCsv")->isEnabled());
  ExportThroughTheDialog(dir.Dir() + "history", "mnuExportCsv");
  ASSERT_EQ(Boxes().size(), 4u);
  EXPECT_EQ(Boxes()[3].text, "Export to CSV finished!");
  const std::string history = test::ReadFile(dir.Dir() + "history.csv");
  // The CSV ends its last line too, so the number of line feeds is the number of lines: one for
  // the titles and 40 for the rows.
  EXPECT_EQ(std::count(history.begin(), history.end(), '\n'), 41) << "a title line and 40 rows";
  Button("btnTrends")->click();
  EXPECT_FALSE(action("mnuExportCsv")->isEnabled()) << "Trends shows no rows to export";
  EXPECT_FALSE(action("mnuExportFhir")->isEnabled());
  Button("btnTrends")->click();
  EXPECT_TRUE(action("mnuClearData")->isEnabled()) << "back on the result list";
}

// The points a chart of the Trends page draws in a series of that name, in time order.
std::vector<QPointF> Points(QChartView* view, const char* series) {
  for (QAbstractSeries* candidate : view->chart()->series()) {
    // Series are told apart by their object names. The cast below holds for lines and scattered
    // points but not for the bands, which are area series, so "band" must not be asked for here.
    if (candidate->objectName() != QLatin1String(series)) continue;
    const QList<QPointF> points = static_cast<QXYSeries*>(candidate)->points();
    return {points.begin(), points.end()};
  }
  // An unknown name gives an empty list, the same as a series without points. A check for no
  // points would therefore also pass on a misspelt name.
  return {};
}

std::vector<double> Values(const std::vector<QPointF>& points) {
  std::vector<double> values;
  for (const QPointF& point : points)
    values.push_back(point.y());
  return values;
}

TEST_F(FrmMainTest, TrendsDrawAMetersResultsOfBothTablesAgainstTheBandsAndSaveAsPictures) {
  test::WriteFile(dir.Path() / "APP.INI", "[COMM]\nPort=5\n[BANDS]\nCHOL=190,230\n");
  Open();
  // Two downloads of the same transfer: the first one's rows go to the history at the second
  // Start, so the meter's results lie in both tables, at equal times.
  const std::string sample = test::ReadFile(std::string(SAMPLES_DIR) + "/two-meters-flags.txt");
  for (int download = 0; download < 2; ++download) {
    Button("btnAutoReadHB")->click();
    SendFromMeter(sample);
    ASSERT_TRUE(RunUntil([&] { return Panel(0) == "Transfer done. Received 3"; }));
    Button("btnAutoReadHB")->click();
  }
  ASSERT_TRUE(RunUntil([&] { return Button("btnTrends")->isEnabled(); }));

  window->findChild<QAction*>(QStringLiteral("mnuTrends"))->trigger();
  EXPECT_TRUE(Button("btnTrends")->isChecked());
  EXPECT_FALSE(Button("btnExpExcel")->isEnabled()) << "as while the history is shown";
  auto* meters = window->findChild<QComboBox*>(QStringLiteral("cbMeter"));
  ASSERT_EQ(meters->count(), 2);
  EXPECT_EQ(meters->currentText(), "LPX-2026-00000000431") << "the meter of the newest row";
  auto* units = window->findChild<QComboBox*>(QStringLiteral("cbUnit"));
  EXPECT_EQ(units->currentText(), "mg/dL") << "the unit of its newest result";

  const auto chart = [&](const char* name) {
    return window->findChild<QChartView*>(QLatin1String(name));
  };
  // CHOL: ">500 mg/dL" at 08:05 and "187 mg/dL" at 09:40, each from both tables.
  EXPECT_EQ(Values(Points(chart("chartCHOL"), "results")),
            (std::vector<double>{500, 500, 187, 187}));
  EXPECT_EQ(Values(Points(chart("chartCHOL"), "beyondRange")), (std::vector<double>{500, 500}))
      << "drawn at the limit, with open markers";
  const std::vector<QPointF> hdl = Points(chart("chartHDL"), "results");
  EXPECT_EQ(Values(hdl), (std::vector<double>{15, 15, 44, 44}));
  // The same transfer was read twice, so the two points share one moment. Both are drawn, and the
  // later measurement lies to the right of them.
  EXPECT_EQ(hdl[0].x(), hdl[1].x());
  EXPECT_LT(hdl[1].x(), hdl[2].x());
  EXPECT_EQ(Values(Points(chart("chartTRIG"), "results")), (std::vector<double>{212, 212}))
      << "NA draws no point";
  EXPECT_EQ(Values(Points(chart("chartLDL"), "results")), (std::vector<double>{118, 118}));

  // A point's tooltip gives the line as the meter sent it, and stays while the pointer is on the
  // point's marker, though it left the thin line through it.
  const auto hover = [&](const char* name, QPointF at, bool on) {
    // The chart's own signal is emitted with a chosen position, so no real pointer is needed. The
    // position is in the chart's values, and on is false when the pointer leaves the series.
    for (QAbstractSeries* series : chart("chartCHOL")->chart()->series()) {
      if (series->objectName() == QLatin1String(name))
        emit static_cast<QXYSeries*>(series)->hovered(at, on);
    }
  };
  const QPointF beyond = Points(chart("chartCHOL"), "beyondRange")[0];
  // The place has the time of the 08:05 result but lies at 300, far below its point at 500: on the
  // line, yet beside no marker.
  hover("results", QPointF(beyond.x(), 300), true);
  EXPECT_FALSE(QToolTip::isVisible()) << "on the line far from any point, no point's tip";
  hover("beyondRange", beyond, true);
  EXPECT_TRUE(QToolTip::text().contains("CHOL: >500 mg/dL\nabove the meter's range"))
      << QToolTip::text().toStdString();
  EXPECT_TRUE(QToolTip::text().contains("2026")) << "the date with its four-digit year";
  // The pointer leaves the thin line while it is still on the marker. Taken alone, this signal
  // would be a reason to hide the tip.
  hover("results", beyond, false);
  // Here a false return is what is wanted: for 600 ms the tip was not seen to vanish. The limit
  // has to be longer than the fading, or a tip about to go would pass.
  EXPECT_FALSE(RunUntil([] { return !QToolTip::isVisible(); }, 600))
      << "still there after a hidden tip would have faded";

  // The bands follow the settings: below 190, 190 to 230, from 230 up.
  std::vector<std::pair<QString, double>> bands;
  for (QAbstractSeries* series : chart("chartCHOL")->chart()->series()) {
    if (series->objectName() != QLatin1String("band")) continue;
    auto* area = static_cast<QAreaSeries*>(series);
    // A band is known by the height of its lower edge. With CHOL=190,230 the edges are 0, 190 and
    // 230, in the order in which the series were added.
    bands.emplace_back(area->name(), area->lowerSeries()->at(0).y());
  }
  ASSERT_EQ(bands.size(), 3u);
  EXPECT_EQ(bands[0], std::pair(QString("desirable"), 0.0));
  EXPECT_EQ(bands[1], std::pair(QString("borderline high"), 190.0));
  EXPECT_EQ(bands[2], std::pair(QString("high"), 230.0));

  // In mmol/L, a value as the meter sent it in mg/dL is drawn converted.
  units->setCurrentIndex(1);
  // setCurrentIndex from code does not send activated, which Qt keeps for a choice made by the
  // user. The signal is sent by hand so that the page redraws.
  emit units->activated(1);
  // Index 2 is the first 187 after the two points at 500. Divided by 38.67, the factor between
  // mg/dL and mmol/L for cholesterol, it is about 4.836.
  EXPECT_NEAR(Values(Points(chart("chartCHOL"), "results"))[2], 187 / 38.67, 1e-9);
  // One moment at one place in all four plots, whatever their labels and titles.
  const QRectF plot = chart("chartCHOL")->chart()->plotArea();
  for (const char* name : {"chartHDL", "chartTRIG", "chartLDL"}) {
    EXPECT_NEAR(chart(name)->chart()->plotArea().left(), plot.left(), 0.01) << name;
    EXPECT_NEAR(chart(name)->chart()->plotArea().right(), plot.right(), 0.01) << name;
  }
  meters->setCurrentIndex(1);
  emit meters->activated(1);
  EXPECT_EQ(Values(Points(chart("chartCHOL"), "results")), (std::vector<double>{4.82, 4.82}));
  EXPECT_EQ(Values(Points(chart("chartTRIG"), "beyondRange")), (std::vector<double>{7.35, 7.35}));

  ExportThroughTheDialog(dir.Dir() + "trends", "mnuSaveTrends");
  EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("lblSaveNote"))->text(),
            "The file holds patient data: only your user account will be able to open it.")
      << "as the exports' dialogs say it";
  // The picture says what it is above the charts.
  QImage picture;
  ASSERT_TRUE(picture.load(QString::fromStdString(dir.Dir() + "trends.png")));
  const QSize charts = window->findChild<QWidget*>(QStringLiteral("Charts"))->size();
  EXPECT_EQ(picture.width(), charts.width());
  EXPECT_GT(picture.height(), charts.height());
  // The ending typed decides the kind of file: this one is written as a PDF, while the name
  // without an ending above became a PNG.
  ExportThroughTheDialog(dir.Dir() + "trends.pdf", "mnuSaveTrends");
  QProcess pdftotext;
  // The dash sends the text to standard output, where the test reads it. Real text has to be
  // found, so a PDF holding just a picture of the page would fail.
  pdftotext.start("pdftotext", {QString::fromStdString(dir.Dir() + "trends.pdf"), "-"});
  ASSERT_TRUE(pdftotext.waitForFinished(30000));
  const QString words = QString::fromUtf8(pdftotext.readAllStandardOutput());
  for (const char* said :
       {"Meter: LPX-2026-00000000432", "mmol/L", "Saved: ", "Bands for orientation only",
        "An open circle is a result beyond the meter"}) {
    EXPECT_TRUE(words.contains(QLatin1String(said))) << said << " in " << words.toStdString();
  }
  QProcess pdfinfo;
  pdfinfo.start("pdfinfo", {QString::fromStdString(dir.Dir() + "trends.pdf")});
  ASSERT_TRUE(pdfinfo.waitForFinished(30000));
  EXPECT_EQ(pdfinfo.exitCode(), 0);
  const QByteArray info = pdfinfo.readAllStandardOutput();
  // pdfinfo pads its columns with blanks, hence the plus. The line feed after the 1 keeps 10 or
  // more pages from matching.
  EXPECT_TRUE(QString::fromUtf8(info).contains(QRegularExpression("Pages: +1\n")))
      << info.toStdString();
  // The text after the check is evaluated only when it fails, and then there is a first box to
  // print.
  EXPECT_TRUE(Boxes().empty()) << Boxes()[0].text;

  // Start shows the new download's rows: the result list comes back.
  Button("btnAutoReadHB")->click();
  EXPECT_FALSE(Button("btnTrends")->isChecked());
  EXPECT_TRUE(grid->isVisible());
}

// History rows put aside in an order unlike their measurement days, several on one day.
std::vector<std::pair<int, int>> FillHistory(Database& db, int rows) {
  Transaction transaction(db);
  Statement insert(db,
                   "INSERT INTO Result_Log_His (fPatientID, fMeterType, fMeterID, fDateTime, "
                   "fDate, fDateTime_String, fTime_String) VALUES (-1000, 1, ?, "
                   "'2026-12-01 10:00:00.000', ?, 'Y-M-D', '08:00')");
  std::vector<std::pair<int, int>> dayAndRow;  // in the order shown: newest day, last written
  for (int i = 0; i < rows; ++i) {
    // 7919 leaves 119 when divided by 300 and shares no factor with it, so 300 rows in a row fall
    // on 300 different days: 0, 119, 238, 57 and so on. With 3000 rows each day gets ten, written
    // far apart.
    const int day = i * 7919 % 300;
    insert.Reset();
    insert.Bind(1, "LP-" + std::to_string(i));
    const QDate date = QDate(2026, 1, 1).addDays(day);
    insert.Bind(2, date.toString(QStringLiteral("yyyy-MM-dd")).toStdString() + " 08:00:00.000");
    insert.Step();
    dayAndRow.emplace_back(day, i);
  }
  transaction.Commit();
  // Sorting through reverse iterators gives the largest pair first: the newest day, and within a
  // day the row written last. Rows 3 and 303 both fall on day 57, and 303 is expected before 3.
  std::sort(dayAndRow.rbegin(), dayAndRow.rend());
  return dayAndRow;
}

TEST_F(FrmMainTest, TrendsWriteTheLevelsWithTheUsersDecimalSeparator) {
  const QLocale before;
  // The default locale is set before Open, so that widgets made from then on take it. It belongs
  // to the whole process, which is why the old one is kept above and put back below.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  Open();
  Button("btnAutoReadHB")->click();
  SendFromMeter(test::ReadFile(std::string(SAMPLES_DIR) + "/transfer-3.txt"));
  ASSERT_TRUE(RunUntil([&] { return Panel(0) == "Transfer done. Received 3"; }));
  Button("btnAutoReadHB")->click();
  window->findChild<QAction*>(QStringLiteral("mnuTrends"))->trigger();
  auto* view = window->findChild<QChartView*>(QStringLiteral("chartCHOL"));
  ASSERT_TRUE(view);
  QStringList labels;
  for (QAbstractAxis* axis : view->chart()->axes(Qt::Vertical)) {
    // The chart may have vertical axes of other kinds; the cast gives null for them, and only the
    // category axis carries the written levels.
    if (auto* levels = qobject_cast<QCategoryAxis*>(axis)) labels += levels->categoriesLabels();
  }
  QLocale::setDefault(before);
  // all_of is true for an empty list, so the check below would prove nothing if no labels had been
  // found.
  ASSERT_FALSE(labels.isEmpty());
  EXPECT_TRUE(std::all_of(labels.begin(), labels.end(), [](const QString& label) {
    return label.contains(QLatin1Char(',')) && !label.contains(QLatin1Char('.'));
  })) << labels.join(QLatin1Char(' ')).toStdString();
}

TEST_F(FrmMainTest, TrendsDrawAMeterAcrossTheClinic) {
  test::ThrowawayStore store;
  PgConnection owner(store.Conninfo("postgres"));
  SetUpClinicSchema(owner);
  const auto add = [&](const char* workstation, int id, const char* meter, const char* date,
                       const char* chol) {
    // The result is written twice, as the meter's line of text and as a number with unit and flag,
    // in the way the schema keeps them. The number stands once in the parameters as $5 and is used
    // for both.
    owner.Execute(
        "INSERT INTO clinic_results (workstation, local_file, local_id, fdate, fmeterid, fchol_s, "
        "fchol_v, fchol_unit, fchol_flag) VALUES ($1, 'f', $2, $3, $4, 'CHOL: ' || $5 || ' "
        "mmol/L', $5, ' mmol/L', '')",
        {std::string(workstation), std::to_string(id), std::string(date), std::string(meter),
         std::string(chol)});
  };
  // LP-7 has results at two workstations, and the later of them is the newest result of the
  // clinic. LP-8 is older, so it is the second entry of the meter list.
  add("desk_a", 1, " LP-7", "2026-03-05 09:41:00.000", "5.2");
  add("desk_b", 1, " LP-7", "2026-03-06 10:00:00.000", "6.1");
  add("desk_a", 2, " LP-8", "2026-03-04 08:00:00.000", "4.4");
  UseClinicStore(store.Conninfo("postgres"));
  Open();
  Button("btnTrends")->click();
  auto* meters = window->findChild<QComboBox*>(QStringLiteral("cbMeter"));
  EXPECT_EQ(meters->count(), 0) << "this workstation has no results";
  auto* source = window->findChild<QComboBox*>(QStringLiteral("cbTrendsSource"));
  ASSERT_NE(source, nullptr);
  source->setFocus();
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  QCoreApplication::sendEvent(source, &down);

  const auto chol = [&] {
    return Values(Points(window->findChild<QChartView*>(QStringLiteral("chartCHOL")), "results"));
  };
  // The points come from the store and arrive after the key press has been handled, so they are
  // waited for. Two points for one meter can only be those of desk_a and desk_b together.
  ASSERT_TRUE(RunUntil([&] { return chol().size() == 2; })) << "the meter's results of both";
  EXPECT_EQ(meters->count(), 2);
  EXPECT_EQ(meters->currentText(), "LP-7") << "the meter of the newest result";
  EXPECT_EQ(window->findChild<QComboBox*>(QStringLiteral("cbUnit"))->currentText(), "mmol/L");
  EXPECT_NEAR(chol()[0], 5.2, 1e-9);
  EXPECT_NEAR(chol()[1], 6.1, 1e-9);

  meters->setCurrentIndex(1);
  emit meters->activated(1);
  // The size is tested first, so that the first point is read only when there is one; while the
  // new data is on its way the list may be empty.
  EXPECT_TRUE(RunUntil([&] { return chol().size() == 1 && std::abs(chol()[0] - 4.4) < 1e-9; }));

  source->setCurrentIndex(0);
  EXPECT_TRUE(RunUntil([&] { return meters->count() == 0 && chol().empty(); }))
      << "back to this workstation's";
}

TEST_F(FrmMainTest, TheHistoryHoldsEveryRowAtOnceNewestMeasurementFirstAndGoesToADate) {
  constexpr int kRows = 3000;
  std::vector<std::pair<int, int>> expected;
  // The filling function returns the order in which the history must show its rows, as pairs of
  // day and row number. The checks below compare the grid with this list.
  Open([&](Database& db) { expected = FillHistory(db, kRows); });
  Button("btnHis")->click();
  auto* history = window->findChild<QTableView*>(QStringLiteral("DBGridEh1"));
  ASSERT_EQ(history->model()->rowCount(), kRows) << "the whole history before any scrolling";
  const QHeaderView* header = history->horizontalHeader();
  EXPECT_TRUE(header->isSortIndicatorShown());
  EXPECT_EQ(header->sortIndicatorSection(), 1);
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
  EXPECT_EQ(history->model()->headerData(1, Qt::Horizontal, Qt::ToolTipRole),
            "Newest measurement first");
  const auto meterAt = [&](int row) {
    return history->model()->data(history->model()->index(row, 0)).toString().toStdString();
  };

  // The oldest row is one key away.
  history->setFocus();
  QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
  QApplication::sendEvent(history, &end);
  ASSERT_EQ(history->currentIndex().row(), kRows - 1);
  EXPECT_EQ(meterAt(kRows - 1), "LP-" + std::to_string(expected.back().second));
  for (const int row : {0, 1, 1499, 2500}) {
    // These places, near the top, in the middle and further down, are read right after the jump to
    // the end. They are right only if the rows between were not left out.
    EXPECT_EQ(meterAt(row), "LP-" + std::to_string(expected[row].second)) << "row " << row;
  }

  // A date typed over the one shown, and Enter: the newest row of that day, at the top.
  auto* date = window->findChild<QLineEdit*>(QStringLiteral("edtGoToDate"));
  auto* note = window->findChild<QLabel*>(QStringLiteral("lblHistoryNote"));
  const auto typeDate = [&](const QString& text) {
    date->setFocus();
    // Ctrl+A first, so that the typed text replaces the date already in the field and does not
    // follow it.
    test::Key(date, Qt::Key_A, {}, Qt::ControlModifier);
    test::Type(date, text);
    test::Key(date, Qt::Key_Return);
  };
  const QString format = FullYearDateFormat(QLocale());
  const auto shown = [&](QDate day) { return QLocale().toString(day, format); };
  typeDate(shown(QDate(2026, 6, 15)));
  const int june15 = QDate(2026, 1, 1).daysTo(QDate(2026, 6, 15));
  // The list runs from the newest day to the oldest, so the first entry not later than the day is
  // its newest row, or that of the nearest earlier day. 15 June is day 165; the 134 later days
  // have ten rows each, so the row is 1340.
  const auto first = std::find_if(expected.begin(), expected.end(),
                                  [&](const auto& row) { return row.first <= june15; });
  const int row = static_cast<int>(first - expected.begin());
  EXPECT_EQ(first->first, june15) << "the fill has rows on that day";
  EXPECT_EQ(history->currentIndex().row(), row);
  // The current row could be anywhere in view. rowAt(0) asks which row lies at the upper edge.
  EXPECT_EQ(history->rowAt(0), row) << "shown at the top";
  EXPECT_EQ(note->text(), "");

  // A text that is no date goes nowhere and says so; a month name is read whole.
  typeDate(shown(QDate(2026, 6, 30)).replace(QLatin1String("30"), QLatin1String("31")));
  // June has no 31st, so the text is no date and the selection must stay where the last one put
  // it.
  EXPECT_EQ(history->currentIndex().row(), row);
  EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("lblDateProblem"))->text(),
            "Not a date: type it as " + shown(QDate(2026, 3, 6)) + ".");
  typeDate("6 Mar 2026");
  // 6 March is day 64. Counting as before, 235 later days with ten rows each put its newest row at
  // 2350.
  const int march6 = QDate(2026, 1, 1).daysTo(QDate(2026, 3, 6));
  EXPECT_EQ(std::find_if(expected.begin(), expected.end(),
                         [&](const auto& row) { return row.first <= march6; }) -
                expected.begin(),
            history->currentIndex().row());

  // A day before the first result goes to the oldest row, and says that it did.
  typeDate("2025-01-01");
  EXPECT_EQ(history->currentIndex().row(), kRows - 1);
  EXPECT_EQ(note->text(), "Nothing was measured on or before " + shown(QDate(2025, 1, 1)) +
                              "; the oldest result is shown.");
}

// An ID sent in Latin-1 reads as the exports write it, wherever the window shows it; Trends still
// finds the meter by the bytes stored.
TEST_F(FrmMainTest, BytesThatAreNotUtf8ShowAsTheExportsWriteThem) {
  Open([](Database& db) {
    // The byte E9 is an e with an acute accent in Latin-1 but is not valid UTF-8 before a T.
    // SQLite stores it as it comes, so the program meets the raw byte when it reads the row.
    db.Execute(
        "INSERT INTO Result_Log (fPatientID, fMeterID, fDate, fDateTime, fDateTime_String, "
        "fCHOL_s, fCHOL_v, fCHOL_Unit, fCHOL_Flag) VALUES (-1000, 'M\xe9TER-1', "
        "'2026-03-05 09:41:00.000', '2026-03-05 10:00:00.000', 'Y-M-D', 'CHOL: 201 mg/dL', 201, "
        "' mg/dL', '')");
  });
  // This is the same letter in UTF-8, two bytes, as the window is expected to show it.
  const QString shown = QString::fromUtf8("M\xc3\xa9TER-1");
  EXPECT_EQ(grid->model()->data(grid->model()->index(0, 0)).toString(), shown);
  // With the question answered, Clear Data puts the row aside, and the history page can then show
  // the same ID.
  Button("btnClearData")->click();
  Button("btnHis")->click();
  auto* history = window->findChild<QTableView*>(QStringLiteral("DBGridEh1"));
  EXPECT_EQ(history->model()->data(history->model()->index(0, 0)).toString(), shown);
  Button("btnTrends")->click();
  auto* meters = window->findChild<QComboBox*>(QStringLiteral("cbMeter"));
  ASSERT_EQ(meters->count(), 1);
  EXPECT_EQ(meters->currentText(), shown);
  // The entry shows the decoded name, which differs from the stored bytes. The point at 201
  // appears only if the page looks the meter up by the bytes and not by the text shown.
  emit meters->activated(0);
  EXPECT_EQ(Values(Points(window->findChild<QChartView*>(QStringLiteral("chartCHOL")), "results")),
            (std::vector<double>{201}));
  EXPECT_TRUE(Boxes().size() == 1) << "only Clear Data's question";
}

// Every visible cell of the grid, through the accessibility tree: its text and its extent on
// screen against the width its text needs.
std::vector<std::string> CellsCutShort(QTableView& grid) {
  std::vector<std::string> cut;
  // The accessibility tree gives a cell's name and its rectangle as they are offered to assistive
  // technology. Unlike ExpectNothingCut, this accepts columns beyond the window's edge, as long as
  // they are wide enough for their text.
  QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&grid);
  QAccessibleTableInterface* cells = table->tableInterface();
  const int margins = ElidedTextTip::TextMargins(grid);
  // At most the first 20 rows are measured, which keeps the walk through the tree short; the
  // histories tested here have two.
  for (int row = 0; row < std::min(cells->rowCount(), 20); ++row) {
    for (int column = 0; column < cells->columnCount(); ++column) {
      QAccessibleInterface* cell = cells->cellAt(row, column);
      const QString text = cell->text(QAccessible::Name);
      const int needed = grid.fontMetrics().horizontalAdvance(text) + margins;
      if (cell->rect().width() < needed)
        cut.push_back(text.toStdString() + " in " + std::to_string(cell->rect().width()) +
                      " px, needs " + std::to_string(needed));
    }
  }
  return cut;
}

// The longest meter IDs differ in their last digits only: in every language both histories show
// them whole, with the date's order tag and the patient's name, and scroll sideways for them.
TEST_F(FrmMainTest, MeterIdsDatesAndNamesAreWholeInBothHistoriesInEveryLanguage) {
  test::ThrowawayStore store;
  PgConnection owner(store.Conninfo("postgres"));
  SetUpClinicSchema(owner);
  UseClinicStore(store.Conninfo("postgres"));
  Open([](Database& db) {
    const std::int64_t clara =
        PatientRegister(db).Add(test::Person("MRN-20260431", "Clara Maria", "Hoffmann-Schulze"));
    // Both IDs have 20 characters and differ in the last, meter[19]. It gives the row ID 1 or 2,
    // which the assignment below relies on.
    for (const char* meter : {"LPX-2026-00000000431", "LPX-2026-00000000432"}) {
      db.Execute(
          std::string("INSERT INTO Result_Log_His (fID, fPatientID, fMeterID, fDate, "
                      "fDateTime, fDateTime_String, fCHOL_s, fCHOL_v, fCHOL_Unit) VALUES (") +
          (meter[19] == '1' ? "1" : "2") + ", -1000, ' " + meter +
          "', '2026-11-20 09:41:00.000', '2026-11-20 10:00:00.000', 'M-D-Y', "
          "'CHOL: 5.17 mmol/L', 5.17, ' mmol/L')");
    }
    PatientAssignments(db, {"nurse", "desk-1"}).Assign({1, 2}, clara);
  });
  // The clinic's history is read from the store, so both results must have arrived there before
  // the program is opened again in the languages below.
  ASSERT_TRUE(RunUntil(
      [&] { return owner.Execute("SELECT count(*) FROM clinic_assignments").Text(0, 0) == "2"; },
      15000));
  window.reset();
  dm.reset();

  for (const QLocale& locale :
       {QLocale(QLocale::English, QLocale::UnitedStates),
        QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::Chinese, QLocale::China)}) {
    // The translator lives for one turn of the loop, and the fixture's translator holds just a
    // pointer to it. It must be set before Open, since the window takes its titles when it is
    // made.
    const QtTranslator language(APP_DIR, locale);
    translator.fallback = &language;
    Open();
    Button("btnHis")->click();
    auto* history = window->findChild<QTableView*>(QStringLiteral("DBGridEh1"));
    ASSERT_EQ(history->model()->rowCount(), 2);
    EXPECT_EQ(CellsCutShort(*history), std::vector<std::string>{}) << locale.name().toStdString();
    auto* source = window->findChild<QComboBox*>(QStringLiteral("cbHistorySource"));
    source->setCurrentIndex(1);
    auto* clinic = window->findChild<QTableView*>(QStringLiteral("ClinicHistoryGrid"));
    ASSERT_TRUE(RunUntil([&] { return clinic->model() && clinic->model()->rowCount() == 2; }));
    QApplication::processEvents();
    // The IDs are looked for in all columns, because their place differs between the grids, and
    // sorted, because the two rows have the same date and their order is not what is tested.
    const auto ids = [&](QTableView& grid) {
      QStringList shown;
      for (int row = 0; row < grid.model()->rowCount(); ++row) {
        for (int column = 0; column < grid.model()->columnCount(); ++column) {
          const QString text = grid.model()->index(row, column).data().toString();
          if (text.contains("LPX-")) shown << text.trimmed();
        }
      }
      shown.sort();
      return shown.join(' ');
    };
    EXPECT_TRUE(RunUntil([&] {
      return ids(*clinic) == "LPX-2026-00000000431 LPX-2026-00000000432";
    })) << ids(*clinic).toStdString();
    EXPECT_EQ(CellsCutShort(*clinic), std::vector<std::string>{}) << locale.name().toStdString();
    // The pointer is cleared before language is destroyed at the end of this turn. The window and
    // the data module are taken down as well, so that the next Open builds them in the next
    // language.
    translator.fallback = nullptr;
    window.reset();
    dm.reset();
  }
}

TEST_F(FrmMainTest, OnlyATextWiderThanTheWholeGridIsElidedWithATooltip) {
  // In any usual font 300 wide letters need more room than the whole grid has, which is the one
  // case in which a cell may be cut.
  const std::string id(300, 'W');
  Open([&](Database& db) {
    db.Execute("INSERT INTO Result_Log (fPatientID, fMeterID) VALUES (-1000, '" + id + "')");
  });
  QApplication::processEvents();
  const QModelIndex cell = grid->model()->index(0, 0);
  EXPECT_TRUE(ElidedTextTip::Elided(*grid, cell));
  EXPECT_FALSE(ElidedTextTip::Elided(*grid, grid->model()->index(0, 2)));
  EXPECT_EQ(grid->columnWidth(0), grid->viewport()->width()) << "as wide as the grid, no wider";
  EXPECT_TRUE(grid->horizontalScrollBar()->maximum() > 0) << "the other columns beside it";

  const QRect rect = grid->visualRect(cell);
  // The event a resting mouse would cause is sent to the viewport, the widget that gets it in an
  // item view. It carries the position in the viewport, from which the cell is found, and on the
  // screen, where the tip goes.
  QHelpEvent help(QEvent::ToolTip, rect.center(), grid->viewport()->mapToGlobal(rect.center()));
  QApplication::sendEvent(grid->viewport(), &help);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), QString::fromStdString(id));
}

TEST_F(FrmMainTest, EveryCaptionFitsInTheUsersLanguage) {
  translator.texts = {{"Start", "Starten"},
                      {"Stop", "Stoppen"},
                      {"Clear Data", "Daten löschen"},
                      {"Export Excel", "Excel-Export"},
                      {"History", "Verlauf"},
                      {"Exit", "Beenden"}};
  Open();
  for (const char* name : {"btnAutoReadHB", "btnClearData", "btnExpExcel", "btnHis", "btnExit"}) {
    QToolButton* button = Button(name);
    EXPECT_LT(button->fontMetrics().horizontalAdvance(button->text()), button->width() - 6)
        << name << ": " << button->text().toStdString();
    EXPECT_EQ(button->height(), 68);
  }
  // Stop takes the place of Start on the same button, so the width has to do for both words.
  Button("btnAutoReadHB")->click();
  EXPECT_EQ(Button("btnAutoReadHB")->text(), "Stoppen");
  EXPECT_LT(Button("btnAutoReadHB")->fontMetrics().horizontalAdvance("Stoppen"),
            Button("btnAutoReadHB")->width() - 6);
}

TEST_F(FrmMainTest, AMissingIconIsSaidAndTheWindowShownAllTheSame) {
  // The copied icons are deleted before Open, so the window meets the missing file while it is
  // being made and must still come up.
  fs::remove_all(dir.Path() / "Image");
  translator.texts = {{"VEXA Diabetes Management System", "VEXA Diabetes-Verwaltung"},
                      {"Error", "Fehler"}};
  Open();
  ASSERT_EQ(Boxes().size(), 1u);
  // Just the beginning is compared: the file's name must be there in full, and what follows it is
  // left open.
  EXPECT_EQ(Boxes()[0].text.rfind("Cannot open file \"" + dir.Dir() + "Image/VexaLogo.ico\". ", 0),
            0u)
      << Boxes()[0].text;
  EXPECT_EQ(Boxes()[0].caption, "Fehler");
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), "VEXA Diabetes-Verwaltung") << "translated as About's title";
}

TEST_F(FrmMainTest, AHintShowsWhileTheMouseIsThereAndTheStatusComesBack) {
  translator.texts = {{"Start downloading", "Download starten"}};
  Open();
  // Qt sends such an event to the window when the mouse enters a widget with a status tip, and one
  // with an empty text when it leaves. Sending both by hand gives the test the two moments.
  QStatusTipEvent tip(Button("btnAutoReadHB")->statusTip());
  QApplication::sendEvent(window.get(), &tip);
  EXPECT_EQ(Panel(0), "Download starten") << "hints are translated like the tooltips";
  QStatusTipEvent none(QString{});
  QApplication::sendEvent(window.get(), &none);
  EXPECT_EQ(Panel(0), "");

  // A Start and a Stop leave a status in the panel. The hint must cover it and then give back this
  // text, not the empty one from before.
  Button("btnAutoReadHB")->click();
  Button("btnAutoReadHB")->click();
  ASSERT_EQ(Panel(0), "Stoped");
  QApplication::sendEvent(window.get(), &tip);
  EXPECT_EQ(Panel(0), "Download starten");
  QApplication::sendEvent(window.get(), &none);
  EXPECT_EQ(Panel(0), "Stoped") << "the status, untranslated, is back once the hint clears";
}

}  // namespace
}  // namespace tessel

namespace tessel {
namespace {

using test::Key;

// Text typed into the widget that has the keyboard focus, a key a character.
void Type(const QString& text) {
  // The text goes to whatever has the focus at this moment, so a form with a wrong tab order gets
  // it in the wrong field and the checks fail. Some widget must have the focus.
  test::Type(QApplication::focusWidget(), text);
}

// Runs act on the modal dialog of that name once it is shown, from within its own event loop.
void OnModal(const char* name, std::function<void(QWidget*)> act) {
  // This has to be called before the dialog is opened, since opening it blocks. act must end by
  // closing the dialog, or the opening call would not return. Calls may be nested: one made inside
  // act waits for a second dialog opened from the first. Because of the blocking, act may refer to
  // the caller's local variables.
  QTimer::singleShot(0, [name, act = std::move(act)] {
    QWidget* dialog = nullptr;
    // The condition looks at the innermost modal dialog, so while a form lies over the register,
    // it is the form that is found by its name.
    ASSERT_TRUE(RunUntil([&] {
      dialog = QApplication::activeModalWidget();
      return dialog && dialog->objectName() == QLatin1String(name) && dialog->isVisible();
    })) << name;
    // As a window manager gives a new modal dialog the keyboard.
    QApplication::setActiveWindow(dialog);
    act(dialog);
  });
}

// With an HL7 receiver and a FHIR server, each has a panel of its own, and a row tells the
// furthest from delivered of the two: here the FHIR server refuses a result the receiver took.
TEST_F(FrmMainTest, TwoDestinationsEachHaveAPanelAndARowTellsTheFurthestFromDelivered) {
  test::Receiver receiver(dir.Path() / "ehr");
  const fs::path seed = dir.Path() / "seed.json";
  const std::string twin =
      R"({"resourceType":"Patient","identifier":[{"system":"urn:example:mrn","value":"MRN-2"}]})";
  // Two patients on the server share the identifier MRN-2. A search for Bob therefore finds two
  // and cannot tell which is meant, while Anna's MRN-1 is not there at all and gives no such
  // conflict.
  test::WriteFile(seed, "[" + twin + "," + twin + "]");
  test::FhirServer server(dir.Path() / "fhir", {"--seed", seed.string()});
  test::WriteFile(dir.Path() / "APP.INI",
                  "[COMM]\nPort=5\n[HL7]\nHost=127.0.0.1\nPort=" + std::to_string(receiver.Port()) +
                      "\nAckTimeoutSeconds=5\n[FHIR]\nBaseURL=" + server.Base() +
                      "\nTimeoutSeconds=5\n");
  Open([&](Database& db) {
    for (int i = 0; i < 2; ++i) {
      db.Execute(
          "INSERT INTO Result_Log (fPatientID, fMeterID, fDate, fTime_String, fCHOL_s) VALUES "
          "(-1000, 'LP-1', '2026-11-20 08:05:00.000', '08:05', 'CHOL: 187 mg/dL')");
    }
    // Result 1 is Anna's and result 2 is Bob's, so the HL7 receiver gets both, and of the two the
    // FHIR server turns down Bob's.
    PatientAssignments assign(db, {"nurse", "desk-1"});
    assign.Assign({1}, PatientRegister(db).Add(test::Person("MRN-1", "Anna", "Schmidt")));
    assign.Assign({2}, PatientRegister(db).Add(test::Person("MRN-2", "Bob", "Meier")));
  });
  auto* hl7 = window->findChild<QLabel*>(QStringLiteral("lblEhr"));
  auto* fhir = window->findChild<QLabel*>(QStringLiteral("lblEhrFhir"));
  ASSERT_NE(hl7, nullptr);
  ASSERT_NE(fhir, nullptr);
  // With two destinations the panels name their protocol. With a single receiver, as in the other
  // tests, the text begins with plain "EHR:".
  ASSERT_TRUE(RunUntil([&] { return hl7->text() == "EHR HL7: delivered"; }, 20000))
      << hl7->text().toStdString();
  ASSERT_TRUE(RunUntil([&] { return fhir->text() == "EHR FHIR: delivered; 1 refused"; }, 20000))
      << fhir->text().toStdString();
  EXPECT_NE(fhir->toolTip().toStdString().find("2 Patient resources have the identifier"),
            std::string::npos)
      << fhir->toolTip().toStdString();
  const auto states = [&] { return DeliveryStates(); };
  ASSERT_TRUE(RunUntil([&] { return states().front().rfind("Delivered ", 0) == 0; }))
      << states().front();
  EXPECT_EQ(states().back(), "Refused") << "the receiver took it, the FHIR server did not";
  // One report on the server against two messages in the receiver's log: the destinations work
  // apart, and a refusal by one does not hold back the other.
  EXPECT_EQ(server.Resources("DiagnosticReport").size(), 1u);
  EXPECT_EQ(receiver.Log().size(), 2u);
  OnModal("FrmEhrRefusals", [&](QWidget* dialog) {
    auto* list = dialog->findChild<QTableWidget*>(QStringLiteral("lstRefused"));
    ASSERT_EQ(list->rowCount(), 1);
    EXPECT_EQ(list->item(0, 2)->text(), "Bob Meier (MRN-2)");
    Key(dialog, Qt::Key_Escape);
  });
  window->findChild<QAction*>(QStringLiteral("mnuEhrRefusals"))->trigger();
  EXPECT_TRUE(Boxes().empty());
}

// The register asks the EHR as the user types: its patient is taken in, shown but not changed
// here, and read again on request; an EHR away is said beside the field while the register
// still answers.
TEST_F(FrmMainTest, APatientFoundInTheEhrAsTypedIsTakenIntoTheRegisterAndReadAgain) {
  const fs::path seed = dir.Path() / "seed.json";
  test::WriteFile(seed,
                  R"([{"resourceType":"Patient","identifier":[{"system":)"
                  R"("urn:tesselhb:patient-identifier","value":"MRN-3901","assigner":{"display":)"
                  R"("Clinic North"}}],"name":[{"family":"Łukasiewicz-Müller","given":["Zoë"]}],)"
                  R"("birthDate":"1984-02-29","gender":"female"}])");
  test::FhirServer server(dir.Path() / "fhir", {"--seed", seed.string()});
  test::WriteFile(dir.Path() / "APP.INI",
                  "[COMM]\nPort=5\n[FHIR]\nBaseURL=" + server.Base() + "\nTimeoutSeconds=5\n");
  Open();
  // The comparison gives 0 or 1, which is added up, so this counts the requests that begin with
  // the patient search. Other requests to the server do not matter.
  const auto searches = [&] {
    std::size_t count = 0;
    for (const auto& request : server.Requests())
      count += request["path"].get<std::string>().rfind("/fhir/Patient?", 0) == 0;
    return count;
  };
  OnModal("FrmPatients", [&](QWidget* dialog) {
    auto* local = dialog->findChild<QTableWidget*>(QStringLiteral("lstPatients"));
    auto* ehr = dialog->findChild<QTableWidget*>(QStringLiteral("lstEhrPatients"));
    auto* said = dialog->findChild<QLabel*>(QStringLiteral("lblEhrSearch"));
    ASSERT_NE(ehr, nullptr);
    Type("MRN-3901");
    // Nothing has turned the event loop since the last key, so the words must be there as soon as
    // the text is typed, before an answer can have come.
    EXPECT_EQ(said->text(), "Searching the EHR...");
    ASSERT_TRUE(RunUntil([&] { return ehr->rowCount() == 1; })) << said->text().toStdString();
    // Eight characters were typed, yet the server saw one search: the register waits for the
    // typing to pause and does not ask at each key.
    EXPECT_EQ(searches(), 1u) << "a word typed is one request";
    EXPECT_EQ(local->rowCount(), 0);
    EXPECT_EQ(ehr->item(0, 0)->text(), QString::fromUtf8("Zoë Łukasiewicz-Müller"));
    EXPECT_EQ(ehr->item(0, 4)->text(), "Clinic North");
    ehr->selectRow(0);
    dialog->findChild<QPushButton*>(QStringLiteral("btnTakeFromEhr"))->click();
    ASSERT_EQ(local->rowCount(), 1);
    EXPECT_EQ(local->item(0, 3)->text(), "MRN-3901");
    EXPECT_EQ(said->text(), "Taken from the EHR.");

    // Shown, not changed here; read again on request.
    OnModal("FrmPatient", [&](QWidget* form) {
      EXPECT_TRUE(form->findChild<QLineEdit*>(QStringLiteral("edtFirstName"))->isReadOnly());
      EXPECT_TRUE(form->findChild<QLabel*>(QStringLiteral("lblFromEhr"))
                      ->text()
                      .startsWith("From the EHR, read "));
      form->findChild<QPushButton*>(QStringLiteral("btnUpdateFromEhr"))->click();
    });
    dialog->findChild<QPushButton*>(QStringLiteral("btnEditPatient"))->click();
    // The words were already there from the first time, so the count of searches is what shows
    // that the patient was read again.
    ASSERT_TRUE(RunUntil([&] { return searches() == 2 && said->text() == "Taken from the EHR."; }))
        << said->text().toStdString();

    // The EHR away: said beside the field, and the register still answers.
    server.Stop();
    auto* find = dialog->findChild<QLineEdit*>(QStringLiteral("edtFindPatient"));
    find->selectAll();
    test::Type(find, QString::fromUtf8("Zoë"));
    ASSERT_TRUE(RunUntil([&] { return said->text() == "The EHR cannot be reached."; }, 20000))
        << said->text().toStdString();
    EXPECT_NE(said->toolTip().toStdString().find("cannot be reached"), std::string::npos);
    // The patient taken in earlier is found by her first name in the local register, with no EHR
    // to ask.
    EXPECT_EQ(local->rowCount(), 1);
    Key(dialog, Qt::Key_Escape);
  });
  Button("btnPatients")->click();
  // The test reads the database through a connection of its own, after the dialog has closed, so
  // it sees what was really stored and not what the dialog holds.
  Database db(folder.DbPath(), folder.kKey);
  PatientRegister patients(db);
  const auto zoe = patients.ByIdentifier("MRN-3901");
  ASSERT_TRUE(zoe);
  EXPECT_EQ(zoe->gender, "female");
  EXPECT_TRUE(patients.FromEhr(zoe->id));
  EXPECT_TRUE(Boxes().empty());
}

// The list of what the EHR refused, from the Patients menu: a message sent again leaves it once
// the EHR takes it; one set aside for good leaves it at once, audited with who did it.
TEST_F(FrmMainTest, ARefusedMessageIsSentAgainOrSetAsideForGoodFromItsList) {
  // The answers are used up in this order: the first message is refused, the same one sent again
  // is taken, and the second result's message is refused. That makes the three entries in the log
  // at the end.
  test::Receiver receiver(dir.Path() / "ehr", {"--answers", "AE,AA,AE"});
  test::WriteFile(dir.Path() / "APP.INI",
                  "[COMM]\nPort=5\n[HL7]\nHost=127.0.0.1\nPort=" + std::to_string(receiver.Port()) +
                      "\nAckTimeoutSeconds=5\n");
  std::int64_t anna = 0;
  Open([&](Database& db) {
    for (int i = 0; i < 2; ++i) {
      db.Execute(
          "INSERT INTO Result_Log (fPatientID, fMeterID, fDate, fTime_String, fCHOL_s) VALUES "
          "(-1000, 'LP-1', '2026-11-20 08:05:00.000', '08:05', 'CHOL: 187 mg/dL')");
    }
    anna = PatientRegister(db).Add(test::Person("MRN-1", "Anna", "Schmidt"));
    // The second result is left without a patient for now, so the panel's "1 refused" can only
    // mean the first.
    PatientAssignments(db, {"nurse", "desk-1"}).Assign({1}, anna);
  });
  auto* ehr = window->findChild<QLabel*>(QStringLiteral("lblEhr"));
  ASSERT_TRUE(RunUntil([&] { return ehr->text() == "EHR: delivered; 1 refused"; }, 20000))
      << ehr->text().toStdString();

  const auto refused = [&](QWidget* dialog) {
    return dialog->findChild<QTableWidget*>(QStringLiteral("lstRefused"));
  };
  OnModal("FrmEhrRefusals", [&](QWidget* dialog) {
    ASSERT_EQ(refused(dialog)->rowCount(), 1);
    EXPECT_EQ(refused(dialog)->item(0, 1)->text(), "1") << "the result's number";
    EXPECT_EQ(refused(dialog)->item(0, 2)->text(), "Anna Schmidt (MRN-1)");
    EXPECT_EQ(refused(dialog)->item(0, 3)->text(),
              "AE: Application internal error; PID-3 is not known here");
    dialog->findChild<QPushButton*>(QStringLiteral("btnSendAgain"))->click();
    EXPECT_TRUE(RunUntil([&] { return refused(dialog)->rowCount() == 0; }, 20000))
        << "the EHR took it";
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("lblRefusalsSaid"))->text(),
              "The EHR has refused nothing.");
    Key(dialog, Qt::Key_Escape);
  });
  window->findChild<QAction*>(QStringLiteral("mnuEhrRefusals"))->trigger();
  EXPECT_EQ(ehr->text(), "EHR: delivered");

  // Another result, refused: set aside for good.
  {
    Database db(folder.DbPath(), folder.kKey);
    // This assignment is made past the window, through another connection that closes at the end
    // of the block. The data module has to be told of it by the call below, or it would not know
    // that there is something to send.
    PatientAssignments(db, {"nurse", "desk-1"}).Assign({2}, anna);
  }
  dm->PatientsChanged();  // as the window's own assignment tells it
  ASSERT_TRUE(RunUntil([&] { return ehr->text() == "EHR: delivered; 1 refused"; }, 20000))
      << ehr->text().toStdString();
  OnModal("FrmEhrRefusals", [&](QWidget* dialog) {
    ASSERT_EQ(refused(dialog)->rowCount(), 1);
    dialog->findChild<QPushButton*>(QStringLiteral("btnSetAside"))->click();
    // The row is gone without a wait: setting aside asks nothing of the EHR, unlike sending again.
    EXPECT_EQ(refused(dialog)->rowCount(), 0);
    Key(dialog, Qt::Key_Escape);
  });
  window->findChild<QAction*>(QStringLiteral("mnuEhrRefusals"))->trigger();
  ASSERT_TRUE(RunUntil([&] { return ehr->text() == "EHR: delivered"; }))
      << ehr->text().toStdString();
  const std::vector<std::string> states = DeliveryStates();
  // Sorted by text, the result taken on the second try comes first and the one set aside second.
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states[0].rfind("Delivered ", 0), 0u);
  EXPECT_EQ(states[1], "Set aside");
  Database db(folder.DbPath(), folder.kKey);
  Statement audit(db, "SELECT fID, fUser, fReason FROM Outbox_Dismissed");
  ASSERT_TRUE(audit.Step());
  EXPECT_EQ(audit.Integer(0), 2);
  EXPECT_EQ(audit.Text(1), ThisActor().user);
  EXPECT_EQ(audit.Text(2), "AE: Application internal error; PID-3 is not known here");
  EXPECT_EQ(receiver.Log().size(), 3u);
  EXPECT_TRUE(Boxes().empty());
}

// The meter pulled in the middle of its records: a box in the user's language says that the
// transfer was cut and what became of it, and only then is its patient proposed, as incomplete.
TEST_F(FrmMainTest, AMeterPulledInTheMiddleOfATransferIsSaidBeforeItsPatientIsProposed) {
  // The keys are the program's full English texts and must match them letter by letter, or the
  // English would be shown and the checks on the German words fail. The second belongs to the
  // proposal, not to the first box.
  translator.texts = {
      {"The transfer was cut: the connection to the meter was lost (%1). The records received "
       "before, %2, are stored; the rest is still on the meter. Connect the meter again and send "
       "its records again.",
       "Die Übertragung wurde unterbrochen (%1). Empfangen: %2."},
      {"The transfer was incomplete: the rest is still on the meter.", "Unvollständig."}};
  Open([](Database& db) {
    const std::int64_t anna = PatientRegister(db).Add(test::Person("MRN-0042", "Anna", "Schmidt"));
    db.Execute(
        "INSERT INTO Result_Log (fPatientID, fMeterID, fDate, fDateTime) VALUES (-1000, "
        "' LP-000123', '2026-03-01 09:00:00.000', '2026-03-01 09:10:00.000')");
    // The meter needs an earlier result that was given to somebody, otherwise there would be no
    // patient to propose after the cut.
    PatientAssignments(db, {"nurse", "desk-1"}).Assign({db.LastInsertRowId()}, anna);
  });
  Button("btnAutoReadHB")->click();
  const std::string records = test::ReadFile(std::string(SAMPLES_DIR) + "/transfer-3.txt");
  // The search starts at 20 to pass over the ID line of the first record. Five characters further
  // the text ends in "ID: L", so the meter falls silent in the middle of the second record, with
  // one record complete.
  SendFromMeter(records.substr(0, records.find("ID: LP-000123", 20) + 5));
  ASSERT_TRUE(RunUntil([&] { return window->Session().Counters().ReceivedCount == 1; }));
  // The whole first record must be counted before the pair is stopped, or the number in the box
  // would depend on timing. Stopping it takes the port away under the running download.
  pair.Stop();
  // The cut, the half record the meter did not finish, then the proposal.
  ASSERT_TRUE(RunUntil([&] { return Boxes().size() >= 3; }, 15000))
      << Panel(0).toStdString() << (Boxes().empty() ? "" : Boxes()[0].text);
  EXPECT_EQ(Boxes()[0].caption, "Warning");
  EXPECT_EQ(Boxes()[0].text.rfind("Die Übertragung wurde unterbrochen (", 0), 0u)
      << Boxes()[0].text;
  EXPECT_NE(Boxes()[0].text.find("). Empfangen: 1."), std::string::npos) << Boxes()[0].text;
  EXPECT_EQ(Boxes()[2].text.rfind("Unvollständig.\n\nThe last results of meter LP-000123 were "
                                  "given to Anna Schmidt (MRN-0042). Give the 1 new",
                                  0),
            0u)
      << Boxes()[2].text;
  EXPECT_TRUE(Panel(0).startsWith("Port lost: ")) << "the status, untranslated, says it too";
}

TEST_F(FrmMainTest, APatientIsAddedGivenAMetersResultsNamedInTheGridAndProposedAtItsNextTransfer) {
  Open();
  Button("btnAutoReadHB")->click();
  SendFromMeter(test::ReadFile(std::string(SAMPLES_DIR) + "/transfer-3.txt"));
  ASSERT_TRUE(RunUntil([&] { return Panel(0) == "Transfer done. Received 3"; }));
  EXPECT_EQ(grid->model()->columnCount(), 9) << "as designed while no result has a patient";
  EXPECT_TRUE(Boxes().empty()) << "no patient to propose";

  // The register from the toolbar; a patient added through its form, typed in field by field.
  OnModal("FrmPatients", [&](QWidget* patients) {
    OnModal("FrmPatient", [&](QWidget* form) {
      EXPECT_EQ(QApplication::focusWidget()->objectName(), "edtIdentifier");
      Type("MRN-0042");
      // The three texts are the first, middle and last name. The empty one types nothing, so the
      // middle name is passed by the Tab alone.
      for (const char* field : {"Anna", "", "Schmidt"}) {
        Key(QApplication::focusWidget(), Qt::Key_Tab);
        Type(field);
      }
      Key(QApplication::focusWidget(), Qt::Key_Tab);
      EXPECT_EQ(QApplication::focusWidget()->objectName(), "edtBirthDate");
      // A date that is none is said beside the field, and the form stays open.
      Type("1970-02-30");
      Key(form, Qt::Key_Return);
      ASSERT_TRUE(form->isVisible());
      EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("lblDateProblem"))->text(),
                "Not a date: type it as 2026-03-06.");
      // All of it chosen and typed over: what is stored is what was typed.
      Key(QApplication::focusWidget(), Qt::Key_A, {}, Qt::ControlModifier);
      Type("1970-03-05");
      Key(QApplication::focusWidget(), Qt::Key_Tab);
      EXPECT_EQ(QApplication::focusWidget()->objectName(), "cbGender");
      EXPECT_EQ(qobject_cast<QComboBox*>(QApplication::focusWidget())->currentText(), "Not given");
      // A letter typed into a closed combo box jumps to the entry that begins with it: F gives
      // Female, which is checked in the list below.
      Type("F");
      Key(form, Qt::Key_Return);
      // If the form refuses the input, its event loop would go on and the test would hang. So the
      // failure is noted together with the form's own message, and the form is closed from the
      // loop.
      if (form->isVisible()) {
        ADD_FAILURE()
            << "the form stayed open: "
            << form->findChild<QLabel*>(QStringLiteral("lblPatientError"))->text().toStdString();
        QMetaObject::invokeMethod(form, "reject", Qt::QueuedConnection);
      }
    });
    // The click returns when the form has closed, so the list can be read on the next lines
    // without waiting.
    patients->findChild<QPushButton*>(QStringLiteral("btnAddPatient"))->click();
    auto* list = patients->findChild<QTableWidget*>(QStringLiteral("lstPatients"));
    ASSERT_EQ(list->rowCount(), 1);
    EXPECT_EQ(list->item(0, 0)->text(), "Anna Schmidt");
    EXPECT_EQ(list->item(0, 1)->text(), "1970-03-05");
    EXPECT_EQ(list->item(0, 2)->text(), "Female");
    // A patient given no birth date and no gender has none.
    OnModal("FrmPatient", [&](QWidget* form) {
      Type("MRN-0043");
      Key(QApplication::focusWidget(), Qt::Key_Tab);
      Key(QApplication::focusWidget(), Qt::Key_Tab);
      Key(QApplication::focusWidget(), Qt::Key_Tab);
      Type("Nobody");
      Key(form, Qt::Key_Return);
      EXPECT_FALSE(form->isVisible());
    });
    patients->findChild<QPushButton*>(QStringLiteral("btnAddPatient"))->click();
    ASSERT_EQ(list->rowCount(), 1) << "the one stored is shown";
    EXPECT_EQ(list->item(0, 0)->text(), "Nobody");
    EXPECT_EQ(list->item(0, 1)->text(), "");
    EXPECT_EQ(list->item(0, 2)->text(), "");
    // A search that finds nobody says so.
    auto* find = patients->findChild<QLineEdit*>(QStringLiteral("edtFindPatient"));
    find->setText("zz");
    // isHidden is asked and not isVisible, as it tells whether the label itself was switched off,
    // whatever the state of the windows around it.
    EXPECT_FALSE(patients->findChild<QLabel*>(QStringLiteral("lblNoPatientFound"))->isHidden());
    find->clear();
    Key(patients, Qt::Key_Escape);
  });
  Button("btnPatients")->click();
  {
    // Empty texts in the database are what count here: an unset birth date or gender must not be
    // stored as a date or as the words "Not given".
    Database db(folder.DbPath(), folder.kKey);
    PatientRegister patients(db);
    const auto nobody = patients.ByIdentifier("MRN-0043");
    ASSERT_TRUE(nobody);
    EXPECT_EQ(nobody->birthDate, "");
    EXPECT_EQ(nobody->gender, "");
  }

  // The first result selected, then Assign to Patient: nobody and no results chosen for the
  // user; the patient found as typed and picked by keys, every result of its meter given to her.
  grid->setCurrentIndex(grid->model()->index(0, 0));
  OnModal("FrmPatients", [&](QWidget* dialog) {
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "edtFindPatient");
    auto* assign = dialog->findChild<QPushButton*>(QStringLiteral("btnAssignPatient"));
    auto* whole = dialog->findChild<QRadioButton*>(QStringLiteral("rbWholeMeter"));
    EXPECT_EQ(whole->text(), "Every result of meter LP-000123 without a patient: 2");
    Type("schm");
    EXPECT_TRUE(
        dialog->findChild<QTableWidget*>(QStringLiteral("lstPatients"))->selectedItems().isEmpty());
    // Typing has narrowed the list but chosen nobody. The Down key moves from the search field
    // into the list and picks Anna, and the button still waits for the choice of results.
    Key(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_FALSE(assign->isEnabled()) << "which results is not chosen yet";
    whole->setChecked(true);
    ASSERT_TRUE(assign->isEnabled());
    Key(dialog, Qt::Key_Return);
  });
  window->findChild<QAction*>(QStringLiteral("mnuAssignPatient"))->trigger();
  ASSERT_TRUE(RunUntil([&] { return !Boxes().empty(); }));
  EXPECT_EQ(Boxes().back().text, "2 results given to Anna Schmidt (MRN-0042).");
  ClearBoxes();
  std::vector<QStringList> rows = Cells(*grid);
  ASSERT_EQ(rows.size(), 3u);
  // The nine designed columns come first, so mid(9) is the patient's name and identifier.
  EXPECT_EQ(rows[0].mid(9), (QStringList{"Anna Schmidt", "MRN-0042"}));
  EXPECT_EQ(rows[1].mid(9), (QStringList{"Anna Schmidt", "MRN-0042"}));
  EXPECT_EQ(rows[2].mid(9), (QStringList{"", ""})) << "the other meter's";

  Button("btnAutoReadHB")->click();  // an export waits until the download stops
  ExportThroughTheDialog(dir.Dir() + "bundle", "mnuExportFhir");
  EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("lblSaveNote"))->text(),
            "The file holds patient data: only your user account will be able to open it.")
      << "the save dialog said it";
  const std::string bundle = test::ReadFile(dir.Dir() + "bundle.json");
  EXPECT_NE(bundle.find("\"resourceType\":\"Patient\",\"identifier\":[{\"system\":"),
            std::string::npos);
  EXPECT_NE(bundle.find("\"birthDate\":\"1970-03-05\""), std::string::npos);

  // The meter's next transfer, after Start put these results aside: its patient is proposed, and
  // given the new results once the user says yes.
  Button("btnAutoReadHB")->click();
  ClearBoxes();
  // Each record ends in a blank line, which lets the meter's reader close it. One is from the
  // meter whose results Anna has, the other from a meter whose last result has no patient, so one
  // question is expected and not two.
  SendFromMeter(
      "2026-12-02 09:00\r\nID: LP-000123\r\nCHOL: 190 mg/dL\r\nHDL: 45 mg/dL\r\n\r\n"
      "2026-12-02 09:05\r\nID: LP-000124\r\nCHOL: 180 mg/dL\r\nHDL: 50 mg/dL\r\n\r\n");
  ASSERT_TRUE(RunUntil([&] { return !Boxes().empty(); }));
  EXPECT_EQ(Boxes()[0].text,
            "The last results of meter LP-000123 were given to Anna Schmidt (MRN-0042). Give the "
            "1 new results of this meter to Anna Schmidt (MRN-0042) too?");
  rows = Cells(*grid);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].mid(9), (QStringList{"Anna Schmidt", "MRN-0042"}));
  EXPECT_EQ(rows[1].mid(9), (QStringList{"", ""}));
  EXPECT_EQ(Boxes().size(), 1u) << "asked once, for the meter that served her";

  // The results put aside keep their patient in the history.
  Button("btnAutoReadHB")->click();
  Button("btnHis")->click();
  auto* history = window->findChild<QTableView*>(QStringLiteral("DBGridEh1"));
  int hers = 0;
  const std::size_t everyone = Cells(*history).size();
  // The comparison counts 1 for a row of hers. Two are expected: her third result is still in the
  // result list, as no Start has put it aside.
  for (const QStringList& row : Cells(*history))
    hers += row.mid(9) == QStringList{"Anna Schmidt", "MRN-0042"};
  EXPECT_EQ(hers, 2);
  // Narrowed to her, as a user chooses her by keys.
  auto* whose = window->findChild<QComboBox*>(QStringLiteral("cbHistoryPatient"));
  ASSERT_TRUE(whose->isVisible());
  EXPECT_EQ(whose->itemText(1), "Anna Schmidt (MRN-0042)");
  whose->setFocus();
  Key(whose, Qt::Key_Down);
  // The rows are counted before they are compared, because the loop below would pass on an empty
  // list.
  ASSERT_EQ(Cells(*history).size(), 2u);
  for (const QStringList& row : Cells(*history))
    EXPECT_EQ(row.mid(9), (QStringList{"Anna Schmidt", "MRN-0042"}));
  Key(whose, Qt::Key_Up);
  EXPECT_EQ(Cells(*history).size(), everyone) << "every patient's again";

  // Trends narrowed to her: the meters that served her only.
  Button("btnTrends")->click();
  auto* meters = window->findChild<QComboBox*>(QStringLiteral("cbMeter"));
  EXPECT_EQ(meters->count(), 2);
  auto* trendsWhose = window->findChild<QComboBox*>(QStringLiteral("cbTrendsPatient"));
  ASSERT_TRUE(trendsWhose->isVisible());
  trendsWhose->setFocus();
  Key(trendsWhose, Qt::Key_Down);
  // The meter LP-000124 has results but none of hers, so it drops out of the list.
  ASSERT_EQ(meters->count(), 1);
  EXPECT_EQ(meters->itemText(0), "LP-000123");
  // A picture of her results says whose they are (saved outside the program folder).
  test::TempDir out;
  const std::string pdf = (out.Path() / "anna.pdf").string();
  ExportThroughTheDialog(pdf, "mnuSaveTrends");
  QProcess pdftotext;
  pdftotext.start("pdftotext", {QString::fromStdString(pdf), "-"});
  ASSERT_TRUE(pdftotext.waitForFinished(30000));
  EXPECT_TRUE(QString::fromUtf8(pdftotext.readAllStandardOutput())
                  .contains(QLatin1String("Patient: Anna Schmidt (MRN-0042), born 1970-03-05")));

  // Her name and birth date are in the encrypted database only: in no log, no status text.
  for (const auto& entry : fs::recursive_directory_iterator(dir.Path())) {
    // The bundle exported above is meant to hold her data, and its ending marks it. The other
    // files under the folder are searched as raw bytes, so this needs no knowledge of their
    // formats.
    if (!entry.is_regular_file() || entry.path().extension() == ".json") continue;
    const std::string bytes = test::ReadFile(entry.path());
    for (const char* secret : {"Schmidt", "1970-03-05"})
      EXPECT_EQ(bytes.find(secret), std::string::npos) << secret << " in " << entry.path();
  }
  for (int panel = 0; panel < 3; ++panel)
    EXPECT_FALSE(Panel(panel).contains("Schmidt"));
}

}  // namespace
}  // namespace tessel
