// The download session over a real encrypted database, a real serial port on a socat
// pseudo-terminal and a view that records what it is told: every row of the download state table
// without a widget.

#include "download/DownloadStation.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>
#include <vector>

#include "SocatPair.h"
#include "meter/HBMeter.h"
#include "meter/MeterNotifier.h"
#include "platform/PortDiagnosis.h"
#include "platform/QtMeterNotifier.h"
#include "platform/TermiosSerialPort.h"
#include "shell/AppPaths.h"
#include "shell/Settings.h"
#include "shell/Translation.h"
#include "store/DataModule.h"
#include "store/Sqlite.h"
#include "support/EventLoop.h"
#include "support/ProgramFolder.h"
#include "support/PseudoTerminal.h"
#include "support/Scripted.h"

namespace tessel {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;

// A whole record as the meter sends it: date line, ID line, values, and the empty line that ends
// it. The blank after "ID:" stays in the stored value, so the tests expect " LP-1" in fMeterID.
constexpr char kRecord[] =
    "2026-03-05 09:41\r\nID: LP-1\r\nCHOL: 5.17 mmol/L\r\nHDL: 1.32 mmol/L\r\n\r\n";
// Differs from a good record in its date, a day February does not have. The closing empty line is
// there, so the record is refused for its date and not as unfinished.
constexpr char kBadDate[] = "2026-02-30 09:41\r\nID: LP-1\r\nCHOL: 5.17 mmol/L\r\n\r\n";

class RecordingView : public DownloadView {
 public:
  // panels keeps the last text of a panel, so a text replaced before a waiting test looks is lost
  // there. statusHistory keeps the succession: "Transfer start." can still be checked after
  // "Processing ..." took its place.
  void SetStatusText(int panel, const std::string& text) override {
    panels[panel] = text;
    if (panel == kStatusPanel) statusHistory.push_back(text);
  }
  void ShowReceiving(bool value) override { receiving = value; }
  // Stored inverted: enabled == false sets locked.
  void EnableTransferLockedCommands(bool enabled) override { locked = !enabled; }
  void ShowBusy(bool value) override { busy = value; }
  void RowsStored() override { ++stored; }
  void ReportProblem(const std::string& text) override { problems.push_back(text); }
  // This sentence comes back as the last line of the notice about refused rows. The tests of the
  // full disk and of the unwritable raw log compare it word for word, so change them together.
  std::string RefusedRowsFate(const std::string&) const override {
    return "They are saved at the next Start.";
  }
  // Answers at once with the value the test put in answer. The question joins told as a message,
  // so told.size() counts questions and notices alike.
  bool Confirm(const std::string& question) override {
    told.push_back(Notice::Message(question));
    return answer;
  }
  // The notice is recorded before the hook runs, and the hook runs inside the session's own call.
  // A test can thus look at the database exactly as it stands while the user is being told.
  void Tell(Notice notice) override {
    told.push_back(std::move(notice));
    if (whileTold) whileTold();
  }

  std::map<int, std::string> panels;
  std::vector<std::string> statusHistory;
  bool receiving = false;
  bool locked = false;
  bool busy = false;
  int stored = 0;  // times rows were written
  std::vector<std::string> problems;
  std::vector<Notice> told;  // and the questions asked
  bool answer = true;
  std::function<void()> whileTold;
};

// Hands the driver's posted events to the session, as the window does.
class Dispatcher : public QObject {
 public:
  // Null until Open() has built the station; a meter event arriving earlier is dropped by
  // customEvent.
  DownloadSession* session = nullptr;

 protected:
  // The type is checked before the cast, because static_cast would accept a foreign event too. Qt
  // calls this from the event loop, so a test must let the loop run to see the driver's notices
  // handled.
  void customEvent(QEvent* event) override {
    if (event->type() != MeterQtEvent::EventType() || !session) return;
    session->OnMeterEvent(static_cast<const MeterQtEvent*>(event)->Event());
  }
};

using test::RunUntil;

// Makes the driver's notice by hand. A test that pushes records into the queue itself can then
// call OnMeterEvent directly, without a port or a wait.
MeterEvent Ready(std::int32_t queued, std::int32_t recordCount) {
  return {.kind = MeterEvent::Kind::RecordsReady, .queued = queued, .recordCount = recordCount};
}

class DownloadSessionTest : public ::testing::Test {
 protected:
  // The settings are written in the constructor and read in Open(), so a test can replace APP.INI
  // in between, as the one with port 257 does.
  DownloadSessionTest() { test::WriteFile(dir.Path() / "APP.INI", "[COMM]\nPort=5\n"); }

  std::string DbPath() const { return folder.DbPath(); }

  // COM5 leads to one end of the socat pair; SendFromMeter writes into the other. Tests that want
  // a missing port, or one they can hang up, leave this call out.
  void LinkPort() { fs::create_symlink(pair.A(), dir.Path() / "VEXADATA" / "ports" / "COM5"); }

  // Opens the program's parts in their start-up order.
  void Open() {
    // Fills option from APP.INI as well as returning the paths. The data module and the station
    // take both, so this comes first. Rows a test put into the database before Open() are there
    // when the data module loads.
    paths = InitAppPaths(exeFile, option, view);
    dm = std::make_unique<TDM>(paths, texts, view, option, op);
    ASSERT_TRUE(dm->DataModuleCreate()) << (view.told.empty() ? "" : view.told.back().text);
    // The session gets its surroundings as callbacks. The first reads APP.INI again into option,
    // which is how a Start notices a changed port. The last supplies the time from now, so a quiet
    // period passes when a test moves the clock and not by waiting.
    station = std::make_unique<DownloadStation>(
        paths, std::make_unique<TermiosSerialPort>(paths.DataRoot),
        std::make_unique<QtMeterNotifier>(&dispatcher), *dm, texts, option,
        [this] { InitAppPaths(exeFile, option, view); }, view, ports, tones,
        [this] { return now.load(); });
    meter = &station->Meter();
    session = &station->Session();
    // Set last, when the session the events go to exists.
    dispatcher.session = session;
  }

  void SendFromMeter(const std::string& bytes) { test::SendFromMeter(pair.B(), bytes); }
  // Once the driver has parsed parsed records in all, the quiet period passes: the transfer ends.
  void EndTransfer(std::int32_t parsed) {
    // parsed counts from the driver's creation, not from the transfer's start, and includes
    // records dropped for their date. After transfers of 3 and 4 records the second call needs 7.
    // The wait must come before the clock moves: a record parsed after the jump would start a new
    // quiet period that nothing ends.
    ASSERT_TRUE(RunUntil([&] { return meter->RecordCount() == parsed; }));
    // One millisecond more than the period, so that it has passed whether the driver compares with
    // > or >=.
    now += TProcThread::kQuietPeriodMs + 1;
  }
  // The database refuses every new result as a full disk does, until the trigger is dropped.
  void RefuseInserts() {
    // A connection of its own, closed on return. The trigger is part of the database's schema, so
    // it also meets the inserts of the data module's connection.
    Database db(DbPath(), folder.kKey);
    db.Execute(
        "CREATE TRIGGER full BEFORE INSERT ON Result_Log "
        "BEGIN SELECT RAISE(FAIL, 'database or disk is full'); END");
  }

  // Reads through a second connection and so sees what has been committed, not what the data
  // module still holds in memory. column is put into the SQL as it is, so an expression such as
  // "fID || ' ' || fMeterID" works too.
  std::vector<std::string> Column(const std::string& table, const std::string& column) {
    Database db(DbPath(), folder.kKey);
    Statement rows(db, "SELECT " + column + " FROM " + table + " ORDER BY fID");
    std::vector<std::string> values;
    while (rows.Step())
      values.push_back(rows.Text(0));
    return values;
  }

  std::atomic<std::uint32_t> now{1000};  // the driver's clock, which the tests move on
  test::ProgramFolder folder;
  // A reference into folder, so folder must be declared before it. The members below that build
  // their paths from dir depend on this order as well.
  test::TempDir& dir = folder.dir;
  tools::SocatPair pair{SOCAT_PATH, dir.Path().string()};
  const std::string exeFile = (dir.Path() / "TesselHB").string();
  test::MapTranslator translator;
  UserTexts texts{translator};
  TGlobalOption option;
  TOperator op;
  AppPaths paths;
  RecordingView view;
  std::unique_ptr<TDM> dm;
  test::ListedPorts ports;
  test::RecordingTones tones;
  // Whatever the driver posts to outlives the driver.
  Dispatcher dispatcher;
  // Declared after the view, the data module, the ports, the tones and the dispatcher that it
  // refers to. Members are destroyed in reverse order, so the driver has ended before they go.
  std::unique_ptr<DownloadStation> station;
  // Borrowed from the station, like session below; null until Open() has run.
  CHBMeter* meter = nullptr;
  DownloadSession* session = nullptr;
};

TEST_F(DownloadSessionTest, ADownloadFromStartToStop) {
  {
    // Two rows with different fPatientID: the data module's query shows the one with -1000, hence
    // a count of 1 after Open(). Start has to move both into the history, since it empties the
    // whole table.
    Database db(DbPath(), folder.kKey);
    db.Execute("INSERT INTO Result_Log (fID, fPatientID, fMeterID) VALUES (7, -1000, 'first')");
    db.Execute("INSERT INTO Result_Log (fID, fPatientID, fMeterID) VALUES (8, 0, 'other')");
  }
  LinkPort();
  Open();
  ASSERT_EQ(dm->qryCheckDataEntry.RecordCount(), 1);

  ASSERT_TRUE(session->StartStop());
  EXPECT_TRUE(session->IsReceiving());
  EXPECT_TRUE(view.receiving);
  EXPECT_EQ(view.panels[0], "Start downloading...");
  EXPECT_EQ(view.panels[1], "Listening COM 5");
  EXPECT_TRUE(view.told.empty()) << "Start asks nothing";
  EXPECT_EQ(dm->qryCheckDataEntry.RecordCount(), 0);
  EXPECT_TRUE(Column("Result_Log", "fID").empty());
  EXPECT_EQ(Column("Result_Log_His", "fID || ' ' || fMeterID"),
            (std::vector<std::string>{"7 first", "8 other"}))
      << "the rows went to the history, fID kept, before the table was emptied";

  // First transfer: three records.
  SendFromMeter(std::string(kRecord) + kRecord + kRecord);
  ASSERT_TRUE(RunUntil([&] { return dm->qryCheckDataEntry.RecordCount() == 3; }));
  EXPECT_TRUE(view.locked) << "commands are locked while a transfer runs";
  // Entry 0 is "Start downloading..." from Start itself; the transfer's first notice follows it.
  EXPECT_EQ(view.statusHistory[1], "Transfer start.");
  EXPECT_EQ(view.panels[0].rfind("Processing ", 0), 0u);
  EXPECT_FALSE(view.busy);
  EXPECT_TRUE(view.locked) << "until the quiet period has passed";
  EndTransfer(3);
  ASSERT_TRUE(RunUntil([&] { return !view.locked; }));
  EXPECT_EQ(view.panels[0], "Transfer done. Received 3");

  // Second transfer, stopped while it runs: the lock stays until its done notice.
  SendFromMeter(std::string(kRecord) + kRecord + kRecord + kRecord);
  ASSERT_TRUE(RunUntil([&] { return dm->qryCheckDataEntry.RecordCount() == 7; }));
  // The table holds 3 + 4 = 7 rows by now, but TransferCount restarts with the transfer. The
  // "Received" number in the status panel goes on counting from Start, so it ends at 7.
  EXPECT_EQ(session->Counters().TransferCount, 4) << "counted from 0 again";
  // The clock has not moved since the last record, so the driver still counts the transfer as
  // running. Stopping ends the listening but must not unlock the commands before that transfer's
  // done notice.
  ASSERT_TRUE(session->StartStop());
  EXPECT_FALSE(session->IsReceiving());
  EXPECT_FALSE(view.receiving);
  EXPECT_EQ(view.panels[0], "Stoped");
  EXPECT_EQ(view.panels[1], "");
  EXPECT_TRUE(view.locked);
  EndTransfer(7);
  ASSERT_TRUE(RunUntil([&] { return !view.locked; }));
  EXPECT_EQ(view.panels[0], "Transfer done. Received 7") << "replaces Stoped";
  EXPECT_EQ(Column("Result_Log", "fPatientID"), std::vector<std::string>(7, "-1000"));

  // A device removal and closing stop nothing more once stopped.
  EXPECT_TRUE(session->DeviceRemoved());
  // The status must stay as it was: a second stop would write "Stoped" over the result of the
  // transfer.
  EXPECT_TRUE(session->Close());
  EXPECT_EQ(view.panels[0], "Transfer done. Received 7");
}

TEST_F(DownloadSessionTest, RemovalAndClosingStopARunningDownload) {
  LinkPort();
  Open();
  ASSERT_TRUE(session->StartStop());
  EXPECT_TRUE(session->DeviceRemoved());
  EXPECT_FALSE(session->IsReceiving());
  EXPECT_EQ(view.panels[0], "Stoped");
  // The removal leaves a session that can start again, and gives Close() a running download to
  // stop.
  ASSERT_TRUE(session->StartStop());
  EXPECT_TRUE(session->Close());
  EXPECT_FALSE(session->IsReceiving());
  EXPECT_FALSE(meter->Comm().PortOpen());
}

TEST_F(DownloadSessionTest, APortThatCannotBeOpenedIsSaidWhyAndNothingIsDeleted) {
  {
    Database db(DbPath(), folder.kKey);
    // A successful Start would move this row into the history. Finding it in Result_Log after each
    // case shows that the port is opened before the table is emptied.
    db.Execute("INSERT INTO Result_Log (fPatientID, fMeterID) VALUES (-1000, 'kept')");
  }
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string cause;
  };
  // Lives outside the cases because the lock has to last while the session tries the port;
  // HoldPort releases it for the next case.
  std::unique_ptr<TermiosSerialPort> holder;
  test::PseudoTerminal terminal;
  std::vector<std::unique_ptr<QProcess>> programs;
  // Another program that opens and locks the port, under the given name.
  const auto HoldPort = [&](const std::string& name) {
    // The earlier holder goes first, as it has a lock on the same terminal and the new program
    // would wait for it. Destroying a QProcess kills its process, which frees the lock of the
    // previous program.
    holder.reset();
    programs.clear();
    // A terminal of the test's own: the far end of socat's is held by socat.
    fs::remove(dir.Path() / "VEXADATA" / "ports" / "COM5");
    fs::create_symlink(terminal.Name(), dir.Path() / "VEXADATA" / "ports" / "COM5");
    // The name in the message is that of the running program, so a copy of sleep under the wanted
    // name is enough. The modem manager itself need not be installed.
    const fs::path program = dir.Path() / name;
    fs::copy_file("/bin/sleep", program, fs::copy_options::overwrite_existing);
    // In the command below $0 is the terminal and $1 the program. exec replaces the shell, so the
    // process keeps descriptor 3 and its lock but now goes by the program's name.
    programs.push_back(std::make_unique<QProcess>());
    // The lock is taken on the shell's descriptor, which the program inherits.
    programs.back()->start(
        QStringLiteral("sh"),
        {QStringLiteral("-c"), QStringLiteral("exec 3<\"$0\"; flock 3; exec \"$1\" 30"),
         QString::fromStdString(terminal.Name()), QString::fromStdString(program.string())});
    // The program starts on its own time, and before the exec the process is still the shell. A
    // Start tried too early could find the port free or report the wrong name.
    ASSERT_TRUE(RunUntil([&] { return ProcessHoldingDevice(terminal.Name()) == name; })) << name;
  };
  // The order counts. The first two cases need COM5 to be missing, the third creates its link, and
  // those using HoldPort replace that link.
  const Case cases[] = {
      {"no such device", [] {},
       "The device does not exist. Please check that the meter is connected."},
      {"no such device, other ports found",
       [&] {
         ports.names = {"CP2102 USB to UART Bridge Controller (COM3)", "ttyS0 (COM1)"};
       },
       "The device does not exist. Please check that the meter is connected.\r\nThe port is the "
       "setting [COMM] Port in " +
           (dir.Path() / "APP.INI").string() +
           ". The ports found now: CP2102 USB to UART Bridge Controller (COM3), ttyS0 (COM1)."},
      {"held by another copy, under another name",
       [&] {
         fs::create_symlink(terminal.Name(), dir.Path() / "VEXADATA" / "ports" / "COM5");
         // Another name for the same device escapes name-based lock files; root ignores
         // terminal exclusivity. Only a lock on the device itself tells.
         fs::create_symlink(terminal.Name(), dir.Path() / "VEXADATA" / "ports" / "COM6");
         // Opens the same terminal as COM6 while the session will try COM5, so the two share a
         // device but not a port name.
         holder = std::make_unique<TermiosSerialPort>((dir.Path() / "VEXADATA").string());
         holder->SetCommPort(6);
         holder->StartComm();
         ASSERT_TRUE(holder->PortOpen());
       },
       "The port is in use by another program."},
      {"held by another program", [&] { HoldPort("sleep"); },
       "The port is in use by another program: sleep. Close that program, then press Start "
       "again."},
      {"held by the modem manager", [&] { HoldPort("ModemManager"); },
       "The port is in use by another program: ModemManager. The modem manager tries every new "
       "serial port. Install the udev rule of TesselHB so that it leaves the meter alone, or "
       "remove the package modemmanager."},
  };
  Open();
  for (const auto& c : cases) {
    view.told.clear();
    // Names listed for one case must not turn up in the message of a later one.
    ports.names.clear();
    c.arrange();
    // True although the port did not open: the result does not tell whether the session listens.
    // IsReceiving() does.
    EXPECT_TRUE(session->StartStop()) << c.name;
    EXPECT_FALSE(session->IsReceiving()) << c.name;
    EXPECT_FALSE(view.receiving) << c.name;
    EXPECT_EQ(view.panels[1], "Cannot open COM 5") << c.name;
    ASSERT_EQ(view.told.size(), 1u) << c.name;
    // The device the port leads to, the link's target for a "ports" entry.
    const std::string device = fs::exists(dir.Path() / "VEXADATA" / "ports" / "COM5")
                                   ? fs::canonical(terminal.Name()).string()
                                   : "/dev/ttyUSB4";
    // Without a link, COM5 stands for /dev/ttyUSB4, the number being one less. With a link, the
    // message names the device at its end.
    EXPECT_EQ(view.told[0].text,
              "Cannot open the meter's port COM5 (" + device + ").\r\n" + c.cause);
    EXPECT_EQ(view.told[0].kind, Notice::Kind::Error);
    EXPECT_EQ(Column("Result_Log", "fMeterID"), std::vector<std::string>{"kept"}) << c.name;
  }
  EXPECT_NE(ReadFile(dir.Path() / "VEXADATA" / "Data" / "CHOL.dbg").find("Cannot open COM5: "),
            std::string::npos)
      << "the system's words go to the debug log";
}

TEST_F(DownloadSessionTest, APortHungUpMidTransferKeepsWhatCameAndStartsAgain) {
  const fs::path port = dir.Path() / "VEXADATA" / "ports" / "COM5";
  // On the heap so that the test can destroy it in mid-transfer, which hangs up the line as
  // pulling the cable does.
  auto meterEnd = std::make_unique<test::PseudoTerminal>();
  fs::create_symlink(meterEnd->Name(), port);
  Open();
  ASSERT_TRUE(session->StartStop());
  const auto record = [](const std::string& id) {
    return "2026-03-05 09:41\r\nID: " + id + "\r\nCHOL: 5.17 mmol/L\r\n\r\n";
  };
  // Two whole records and a third that breaks off inside a value, so two is the highest count the
  // driver can reach.
  meterEnd->Write(record("LP-1") + record("LP-2") + "2026-03-05 09:42\r\nID: LP-3\r\nCHOL: 5");
  // Both records must be parsed before the hang-up, as bytes still unread in the terminal could be
  // lost with it.
  ASSERT_TRUE(RunUntil([&] { return meter->RecordCount() == 2; }));
  // Resolved while the terminal exists; canonical() fails on a path that is gone.
  const std::string device = fs::canonical(meterEnd->Name()).string();
  meterEnd.reset();  // the meter's end goes, the third record half sent

  ASSERT_TRUE(RunUntil([&] { return !session->IsReceiving(); }));
  EXPECT_EQ(Column("Result_Log", "fMeterID"), (std::vector<std::string>{" LP-1", " LP-2"}));
  EXPECT_EQ(view.panels[0].rfind("Port lost: " + device + ": ", 0), 0u)
      << testing::PrintToString(view.statusHistory);
  EXPECT_FALSE(view.receiving);
  EXPECT_EQ(view.panels[1], "");
  EXPECT_FALSE(meter->Comm().PortOpen());
  // Nothing is told yet, because the number of stored records is settled at the transfer's end.
  // Until then the status panel alone carries the loss. The text after << is evaluated only if the
  // check fails, so front() is not called on an empty list.
  EXPECT_TRUE(view.told.empty()) << view.told.front().text;
  EXPECT_NE(ReadFile(dir.Path() / "VEXADATA" / "Data" / "CHOL.dbg").find("Port lost: " + device),
            std::string::npos);
  // The transfer's end, 3 s after its last record, does not call the cut transfer done.
  const std::string lost = view.panels[0];
  EndTransfer(2);
  ASSERT_TRUE(RunUntil([&] { return view.panels[0] != lost; }));
  EXPECT_EQ(view.panels[0], lost + ". Received 2");
  EXPECT_TRUE(session->PortWasLost());
  // Said in the user's words too, before anything the transfer's end brings.
  ASSERT_FALSE(view.told.empty());
  EXPECT_EQ(view.told[0].kind, Notice::Kind::Warning);
  // The bracket repeats what the panel showed after the 11 characters of "Port lost: ", that is
  // the device and the system's reason.
  EXPECT_EQ(view.told[0].text,
            "The transfer was cut: the connection to the meter was lost (" +
                lost.substr(std::string("Port lost: ").size()) +
                "). The records received before, 2, are stored; the rest is still on the meter. "
                "Connect the meter again and send its records again.");
  view.told.clear();

  // A hung-up terminal does not come back, so a new one is put behind the same COM5 link, as a
  // meter plugged in again would be.
  test::PseudoTerminal again;
  fs::remove(port);
  fs::create_symlink(again.Name(), port);
  ASSERT_TRUE(session->StartStop());
  EXPECT_TRUE(session->IsReceiving()) << (view.told.empty() ? "" : view.told.front().text);
  EXPECT_FALSE(session->PortWasLost());
  again.Write(record("LP-4"));
  // One row, not three: Start moved LP-1 and LP-2 away, and the half-sent LP-3 was not stored.
  EXPECT_TRUE(RunUntil([&] { return Column("Result_Log", "fMeterID").size() == 1; }))
      << "Start moved the rows into the history, and the new record came in";
  EXPECT_EQ(Column("Result_Log_His", "fMeterID"), (std::vector<std::string>{" LP-1", " LP-2"}));
}

// With the raw log unwritable too, the rows the database refused are not said to be in it.
TEST_F(DownloadSessionTest, RefusedRowsTheRawLogCouldNotKeepAreCountedApart) {
  // A directory under the log's name makes opening it for writing fail, even for root, which a
  // read-only file would not.
  fs::create_directory(dir.Path() / "CHOLRaw.txt");
  LinkPort();
  Open();
  ASSERT_TRUE(session->StartStop());
  RefuseInserts();
  SendFromMeter(kRecord);
  ASSERT_TRUE(RunUntil([&] { return !session->IsReceiving(); }));
  ASSERT_EQ(view.told.size(), 1u);
  // The single refused row is counted under "Not in the raw log", and the count of kept rows stays
  // 0. The user is thus not sent to look for it in the log.
  EXPECT_NE(
      view.told[0].text.find("\r\nKept in the raw log " + (dir.Path() / "CHOLRaw.txt").string() +
                             ": 0\r\nNot in the raw log, which could not be written "
                             "either: 1\r\nThey are saved at the next Start."),
      std::string::npos)
      << view.told[0].text;
}

TEST_F(DownloadSessionTest, APortNumberOutOfRangeIsRefused) {
  // 257 is one more than 256, so cut to a byte it would be port 1. The range check has to see the
  // full number.
  test::WriteFile(dir.Path() / "APP.INI", "[COMM]\nPort=257\n");
  LinkPort();
  Open();
  // The number is judged at Start, not when the settings are read, so the program opens with it.
  EXPECT_TRUE(view.told.empty());
  session->StartStop();
  EXPECT_FALSE(session->IsReceiving());
  ASSERT_EQ(view.told.size(), 1u);
  EXPECT_EQ(view.told[0].text,
            "The meter's port number in APP.INI must lie between 1 and 255: 257");
  EXPECT_EQ(view.panels[1], "Cannot open COM 257") << "the port panel follows the last attempt";
  EXPECT_FALSE(meter->Comm().PortOpen()) << "257 does not become COM1";

  test::WriteFile(dir.Path() / "APP.INI", "[COMM]\nPort=5\n");
  ASSERT_TRUE(session->StartStop());
  EXPECT_TRUE(session->IsReceiving()) << "a mended setting is taken at the next Start";
}

TEST_F(DownloadSessionTest, StartListensOnThePortTheSettingsNameNow) {
  LinkPort();
  Open();
  fs::create_symlink(pair.A(), dir.Path() / "VEXADATA" / "ports" / "COM6");
  // COM5 is gone, so a Start still using the port read in Open() would fail instead of listening.
  fs::remove(dir.Path() / "VEXADATA" / "ports" / "COM5");
  test::WriteFile(dir.Path() / "APP.INI", "[COMM]\nPort=6\n");  // changed while running
  ASSERT_TRUE(session->StartStop());
  EXPECT_TRUE(session->IsReceiving());
  EXPECT_EQ(view.panels[1], "Listening COM 6");
  EXPECT_EQ(meter->Comm().CommPort(), 6) << "the port opened is the one the panel names";
  SendFromMeter(kRecord);
  EXPECT_TRUE(RunUntil([&] { return dm->qryCheckDataEntry.RecordCount() == 1; }));
  ASSERT_TRUE(session->StartStop());

  // No link exists for COM7, so the message names /dev/ttyUSB6, and the session must not fall back
  // on COM6.
  test::WriteFile(dir.Path() / "APP.INI", "[COMM]\nPort=7\n");
  ASSERT_TRUE(session->StartStop());
  EXPECT_FALSE(session->IsReceiving());
  EXPECT_EQ(view.panels[1], "Cannot open COM 7");
  ASSERT_EQ(view.told.size(), 1u);
  EXPECT_EQ(view.told[0].text.rfind("Cannot open the meter's port COM7 (/dev/ttyUSB6).", 0), 0u)
      << view.told[0].text;
}

TEST_F(DownloadSessionTest, RecordsDroppedForTheirDateAreSaidOncePerTransfer) {
  // The keys must match the program's English texts exactly. %1 and %2 are filled in after the
  // translation, and texts without an entry, such as "Transfer done", stay English.
  translator.texts = {{"Records of this transfer that could not be read and were not stored:",
                       "Nicht lesbare Datensätze:"},
                      {"Their dates do not exist: %1.", "Ihr Datum gibt es nicht: %1."},
                      {"Their bytes are kept in the raw log %1, the reason in the debug log %2.",
                       "Ihre Bytes stehen im Rohprotokoll %1, der Grund im Debug-Protokoll %2."}};
  LinkPort();
  Open();
  ASSERT_TRUE(session->StartStop());
  SendFromMeter(std::string(kBadDate) + kRecord + kBadDate + kRecord);
  // Four parsed records, of which two are dropped: EndTransfer counts the dropped ones, "Received
  // 2" does not.
  EndTransfer(4);
  ASSERT_TRUE(RunUntil([&] { return view.panels[0] == "Transfer done. Received 2"; }));
  ASSERT_EQ(view.told.size(), 1u) << "once for the transfer";
  EXPECT_EQ(view.told[0].kind, Notice::Kind::Error);
  // The same date stands twice because two records carried it; the list has one entry per dropped
  // record.
  EXPECT_EQ(
      view.told[0].text,
      "Nicht lesbare Datensätze: 2\r\nIhr Datum gibt es nicht: \"2026-02-30\", \"2026-02-30\".\r\n"
      "Ihre Bytes stehen im Rohprotokoll " +
          meter->RawLogPath() + ", der Grund im Debug-Protokoll " +
          (dir.Path() / "VEXADATA" / "Data" / "CHOL.dbg").string() + ".");
  EXPECT_EQ(session->Counters().ReceivedCount, 2) << "the dropped records are not counted";
  EXPECT_EQ(ReadFile(meter->RawLogPath()).empty(), false);

  SendFromMeter(kRecord);
  // 4 + 1 = 5 parsed since the driver began, and 2 + 1 = 3 received since Start.
  EndTransfer(5);
  ASSERT_TRUE(RunUntil([&] { return view.panels[0] == "Transfer done. Received 3"; }));
  EXPECT_EQ(view.told.size(), 1u) << "a transfer without dropped records says nothing";
}

// Half a record and then silence: said at the transfer's end, its bytes in the debug log, and the
// next transfer's first record is not joined to it.
TEST_F(DownloadSessionTest, ARecordTheMeterNeverFinishedIsSaidAndJoinsNoOther) {
  LinkPort();
  Open();
  ASSERT_TRUE(session->StartStop());
  SendFromMeter(std::string(kRecord) + "2026-03-05 09:42\r\nID: LP-9\r\nCHOL: 5");
  // The half record is not parsed as one, so the count to wait for is 1.
  EndTransfer(1);
  ASSERT_TRUE(RunUntil([&] { return view.panels[0] == "Transfer done. Received 1"; }));
  const std::string log = (dir.Path() / "VEXADATA" / "Data" / "CHOL.dbg").string();
  ASSERT_EQ(view.told.size(), 1u);
  EXPECT_EQ(view.told[0].text,
            "The meter did not finish its last record, which was not stored. Its bytes are in the "
            "debug log " +
                log + ".");
  EXPECT_NE(ReadFile(log).find("Record not finished by the meter, not stored:\r\n"
                               "32 30 32 36 2D 30 33 2D 30 35 20 30 39 3A 34 32 0D 0A "),
            std::string::npos);

  SendFromMeter(kRecord);
  EndTransfer(2);
  ASSERT_TRUE(RunUntil([&] { return view.panels[0] == "Transfer done. Received 2"; }));
  // Had the leftover bytes been put before the second transfer, its record would have begun with
  // the date and ID of LP-9 and could not have been stored as a plain LP-1.
  EXPECT_EQ(Column("Result_Log", "fMeterID"), (std::vector<std::string>{" LP-1", " LP-1"}));
  EXPECT_EQ(view.told.size(), 1u);
}

// Bytes that make no record, coming at the meter's pace after the last record: the transfer lasts
// until they stop, and what they left is said and kept.
TEST_F(DownloadSessionTest, BytesAfterTheLastRecordKeepTheTransferGoingAndAreSaid) {
  LinkPort();
  Open();
  ASSERT_TRUE(session->StartStop());
  SendFromMeter(kRecord);
  ASSERT_TRUE(RunUntil([&] { return meter->RecordCount() == 1; }));
  for (int piece = 0; piece < 5; ++piece) {
    // Half a period per step: no gap reaches the quiet period, but the five steps together make
    // two and a half. A driver measuring from the last record instead of the last bytes would have
    // ended the transfer by now.
    now += TProcThread::kQuietPeriodMs / 2;
    SendFromMeter("2026-03-05 09:4" + std::to_string(piece));
    // The clock must not move on before the driver has stamped this piece with the present time,
    // or two half periods would add up to a full one.
    ASSERT_TRUE(RunUntil([&] { return meter->LastBytesTick() == now; }));
    // Time for the processing thread to look at the clock.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
  EXPECT_EQ(view.panels[0].find("Transfer done"), std::string::npos) << "bytes still come";
  now += TProcThread::kQuietPeriodMs + 1;
  ASSERT_TRUE(RunUntil([&] { return view.panels[0] == "Transfer done. Received 1"; }));
  ASSERT_EQ(view.told.size(), 1u);
  EXPECT_NE(view.told[0].text.find("did not finish its last record"), std::string::npos);
  const std::string log = (dir.Path() / "VEXADATA" / "Data" / "CHOL.dbg").string();
  EXPECT_NE(ReadFile(log).find("Record not finished by the meter, not stored:\r\n"
                               "32 30 32 36 2D 30 33 2D 30 35 20 30 39 3A 34 30 32 30 32 36 "),
            std::string::npos);
}

TEST_F(DownloadSessionTest, PortDiscoveryAdoptsEveryBridgeInTurnAndSavesIt) {
  const std::string bridge = "CP2102 USB to UART Bridge Controller";
  // The name must contain the bridge's exact spelling, so the one in small letters is passed over.
  // "(COM 4)" gives 4 and "(COM$B)" gives 11, since $ marks a hexadecimal number; standing last,
  // 11 wins. Where no entry yields a number, port 5 remains.
  const struct {
    const char* name;
    std::vector<std::string> ports;
    std::int32_t port;  // in the options, the driver and APP.INI
  } cases[] = {
      {"one bridge", {bridge + " (COM7)"}, 7},
      {"all digits up to the last character", {bridge + " (COM12)"}, 12},
      {"two bridges: the last wins", {bridge + " (COM3)", bridge + " (COM9)"}, 9},
      {"no bridge", {"Communications Port (COM1)", "ttyS0 (COM33)"}, 5},
      {"no ports", {}, 5},
      {"numbers that do not convert",
       {bridge + " (COM5a)", bridge + " (COM8", "usb to uart bridge (COM6)",
        bridge + " (ttyUSB20)"},
       5},
      {"blanks, sign and hexadecimal", {bridge + " (COM 4)", bridge + " (COM$B)"}, 11},
  };
  LinkPort();
  Open();
  PortDiscovery& discovery = station->Discovery();
  for (const auto& c : cases) {
    // The file, the option and the driver all go back to 5, so a port left from the case before
    // cannot pass for this one's result. [Other] is there to show that saving keeps entries the
    // program does not know.
    test::WriteFile(dir.Path() / "APP.INI", "[COMM]\r\nPort=5\r\n[Other]\r\nKept=1\r\n");
    option.Comm.Port = 5;
    session->SetMeterPort(5);
    ports.names = c.ports;
    discovery.QueryUSBComm();
    EXPECT_EQ(option.Comm.Port, c.port) << c.name;
    EXPECT_EQ(meter->Comm().CommPort(), c.port) << c.name;
    const std::string saved = ReadFile(dir.Path() / "APP.INI");
    EXPECT_NE(saved.find("Port=" + std::to_string(c.port) + "\r\n"), std::string::npos)
        << c.name << ": " << saved;
    EXPECT_NE(saved.find("Kept=1"), std::string::npos) << c.name;
  }
  EXPECT_TRUE(view.told.empty());
  EXPECT_TRUE(tones.played.empty()) << "a scan alone makes no sound";

  // A port found while a download runs is the driver's from the next Start on.
  test::WriteFile(dir.Path() / "APP.INI", "[COMM]\r\nPort=5\r\n");
  session->SetMeterPort(5);
  ports.names = {bridge + " (COM6)"};
  // The last case left 11 in option. Start reads APP.INI again and listens on 5.
  ASSERT_TRUE(session->StartStop());
  ASSERT_EQ(view.panels[1], "Listening COM 5");
  discovery.QueryUSBComm();
  EXPECT_TRUE(meter->Comm().PortOpen()) << "the open port is not reopened";
  // CommPort() now names the port for the next opening, while the open connection is still the one
  // to COM5.
  EXPECT_EQ(meter->Comm().CommPort(), 6);
}

TEST_F(DownloadSessionTest, ASettingsFileThatCannotBeWrittenEndsTheScanWithTheNumberInUse) {
  LinkPort();
  Open();
  ports.names = {"CP2102 USB to UART Bridge Controller (COM3)",
                 "CP2102 USB to UART Bridge Controller (COM9)"};
  int saves = 0;
  // A discovery apart from the station's, so that its save can be made to fail. It shares the
  // session and the options, where the adopted number is checked.
  PortDiscovery discovery(
      ports, tones, *session, option,
      [&] {
        ++saves;
        // No file can be created in /proc, not even by root.
        SaveAppSettings("/proc/", option);
      },
      view);
  try {
    discovery.QueryUSBComm();
    ADD_FAILURE() << "the save failure reaches the caller";
  } catch (const std::exception& error) {
    EXPECT_EQ(std::string(error.what()).rfind("Unable to write to /proc/APP.INI", 0), 0u)
        << error.what();
  }
  // The first entry, COM3, is taken into the options and the driver and then saved. The save
  // throws and ends the scan, so COM9 is not reached and 3 stays in use.
  EXPECT_EQ(saves, 1) << "later entries are not examined";
  EXPECT_EQ(option.Comm.Port, 3);
  EXPECT_EQ(meter->Comm().CommPort(), 3);

  // On a device arrival it is shown, after the tones, and the port panel stays as it was.
  view.panels[1] = "before";
  // The same scan and the same failure, but here the exception is caught and told to the user
  // instead of reaching the caller.
  discovery.DeviceArrived();
  ASSERT_EQ(view.told.size(), 1u);
  EXPECT_EQ(view.told[0].kind, Notice::Kind::Error);
  EXPECT_EQ(tones.played.size(), 2u);
  EXPECT_EQ(view.panels[1], "before");
}

TEST_F(DownloadSessionTest, ClearDataAsksAndKeepsAHistory) {
  {
    Database db(DbPath(), folder.kKey);
    db.Execute("INSERT INTO Result_Log (fPatientID, fMeterID) VALUES (-1000, 'a')");
  }
  LinkPort();
  Open();
  // The cases build on one another. Start moves row 'a' into the history and one record is
  // received; that row survives the refusal and the answer no, goes with the answer yes, and
  // leaves the last case an empty table.
  const struct {
    bool receiving;
    bool answer;
    std::vector<std::string> boxes;
    const char* status;
    std::size_t rowsAfter;
  } cases[] = {
      {true, true, {"Please stop receiving first before you clear the data!"}, "", 1},
      {false, false, {"Are you sure to clear the data?"}, "", 1},
      {false, true, {"Are you sure to clear the data?"}, "Data Cleared", 0},
      {false, true, {"No Records!"}, "Data Cleared", 0},
  };
  for (const auto& c : cases) {
    if (c.receiving) {
      ASSERT_TRUE(session->StartStop());
      // Start itself emptied the table: put a row back as a download would.
      SendFromMeter(kRecord);
      ASSERT_TRUE(RunUntil([&] { return dm->qryCheckDataEntry.RecordCount() == 1; }));
    }
    view.told.clear();
    view.answer = c.answer;
    // Emptied first, so that an empty panel afterwards means ClearData wrote no status.
    view.panels[0] = "";
    EXPECT_TRUE(session->ClearData());
    std::vector<std::string> boxes;
    for (const auto& shown : view.told)
      boxes.push_back(shown.text);
    EXPECT_EQ(boxes, c.boxes);
    EXPECT_EQ(view.panels[0], c.status);
    EXPECT_EQ(static_cast<std::size_t>(dm->qryCheckDataEntry.RecordCount()), c.rowsAfter);
    if (c.receiving) {
      ASSERT_TRUE(session->StartStop());
    }
  }
  EXPECT_EQ(session->Counters().ReceivedCount, 0);
  EXPECT_EQ(Column("Result_Log_His", "fMeterID"), (std::vector<std::string>{"a", " LP-1"}))
      << "what Start and Clear Data removed is in the history";
}

TEST_F(DownloadSessionTest, AnImportsNoticeIsToldAfterItsWrite) {
  // The debug log cannot be written, so the dropped record's note is told as an error.
  fs::create_symlink("/dev/full", dir.Path() / "VEXADATA" / "Data" / "CHOL.dbg");
  // The port is neither linked nor opened. The records go straight into the driver's queue, and
  // the notice is handled in this thread.
  Open();
  const auto queue = [&](const char* date, const char* id) {
    TMeterRecord record;
    record.DateText = date;
    record.IdLine = id;
    meter->RecordQueue().Push(record);
  };
  std::vector<std::string> storedWhenTold;
  // Column reads through its own connection, so a row found while the notice is told has already
  // been committed.
  view.whileTold = [&] { storedWhenTold = Column("Result_Log", "fMeterID"); };
  // The dropped record comes first, so its note arises before LP-1 has been written and has to be
  // held back until then.
  queue("2026-02-30", "ID: LP-0");
  queue("2026-03-05", "ID: LP-1");
  session->OnMeterEvent(Ready(2, 2));

  ASSERT_EQ(view.told.size(), 1u);
  EXPECT_EQ(view.told.front().text.rfind("Error in BugMessage: ", 0), 0u) << view.told.front().text;
  EXPECT_EQ(storedWhenTold, std::vector<std::string>{" LP-1"}) << "told after the write";
  EXPECT_FALSE(view.busy);
}

TEST_F(DownloadSessionTest, ARecordsNoticeCommitsOnceHoweverManyRecordsItCarries) {
  Open();
  // Opening may have committed already, so the checks compare with this number and not with 0.
  const std::uint64_t commits = dm->CommitCount();
  const std::vector<std::string> statuses = view.statusHistory;
  session->OnMeterEvent(Ready(0, 0));
  EXPECT_EQ(dm->CommitCount(), commits) << "an empty queue writes nothing";
  EXPECT_EQ(view.statusHistory, statuses) << "and changes nothing on the screen";

  for (const char* id : {"ID: LP-1", "ID: LP-2", "ID: LP-3"}) {
    TMeterRecord record;
    record.DateText = "2026-03-06";
    record.IdLine = id;
    meter->RecordQueue().Push(record);
  }
  session->OnMeterEvent(Ready(3, 3));
  EXPECT_EQ(dm->CommitCount(), commits + 1) << "three records, one commit";
  EXPECT_EQ(Column("Result_Log", "fMeterID"),
            (std::vector<std::string>{" LP-1", " LP-2", " LP-3"}));
  EXPECT_EQ(view.panels[0], "Processing 3 rec.");
  EXPECT_EQ(view.stored, 1) << "the clinic store's sender hears of the write";

  // The first notice emptied the queue. The same notice again must go by the queue and not by its
  // own count of 3, or it would announce a write that did not happen.
  session->OnMeterEvent(Ready(3, 3));
  EXPECT_EQ(dm->CommitCount(), commits + 1) << "a late notice for records already written";
  EXPECT_EQ(view.stored, 1);
}

TEST_F(DownloadSessionTest, AnUnwritableRawLogLosesNoRecordAndIsReported) {
  LinkPort();
  fs::create_directory(dir.Path() / "CHOLRaw.txt");
  Open();
  ASSERT_TRUE(session->StartStop());
  SendFromMeter(std::string(kRecord) + kRecord);
  ASSERT_TRUE(RunUntil([&] { return dm->qryCheckDataEntry.RecordCount() == 2; }));
  const std::string expected =
      "Unable to write to " + (dir.Path() / "CHOLRaw.txt").string() + ": Is a directory";
  // Two records, one report. It goes to ReportProblem and not to Tell, because both records are
  // stored and the download goes on.
  EXPECT_EQ(view.problems, std::vector<std::string>{expected}) << "once for the transfer";
  EXPECT_NE(ReadFile(dir.Path() / "VEXADATA" / "Data" / "CHOL.dbg").find(expected),
            std::string::npos);
  EXPECT_EQ(Column("Result_Log", "fMeterID").size(), 2u);
}

TEST_F(DownloadSessionTest, AFullDiskStopsTheDownloadOnceAndLosesNothing) {
  LinkPort();
  Open();
  ASSERT_TRUE(session->StartStop());
  // Set after Start, so the download is already running when the first insert fails.
  RefuseInserts();
  SendFromMeter(std::string(kRecord) + kRecord + kRecord);
  ASSERT_TRUE(RunUntil([&] { return !session->IsReceiving(); }));
  ASSERT_EQ(view.told.size(), 1u);
  // The count is of the rows parsed by then: the meter's records may come in one batch or more.
  const std::string& text = view.told[0].text;
  EXPECT_EQ(text.rfind("The results could not be saved in the database: qryCheckDataEntry: "
                       "database or disk is full\r\nThe download was stopped. Results not saved "
                       "yet: ",
                       0),
            0u)
      << text;
  EXPECT_NE(text.find("\r\nThey are kept in the raw log " + (dir.Path() / "CHOLRaw.txt").string() +
                      ".\r\nThey are saved at the next Start."),
            std::string::npos)
      << text;
  EXPECT_EQ(view.panels[0], "Stoped") << "no Processing count for rows not written";
  // Refused rows are not counted as received, since they are not in the database.
  EXPECT_EQ(session->Counters().ReceivedCount, 0);

  // Records parsed before the stop still come, and fail the same way, silently.
  RunUntil([&] { return dm->qryCheckDataEntry.PendingCount() == 3; });
  // The refused rows stay pending in the data module, also those that arrive after the stop. The
  // wait above may end without reaching 3; this check then shows the actual number.
  EXPECT_EQ(dm->qryCheckDataEntry.PendingCount(), 3);
  EXPECT_EQ(view.told.size(), 1u) << "said once";
  EXPECT_TRUE(Column("Result_Log", "fID").empty());

  {
    Database db(DbPath(), folder.kKey);
    db.Execute("DROP TRIGGER full");
  }
  // Start has to write the three pending rows before it moves the table into the history. In the
  // other order they would stay in Result_Log or be lost when it is emptied.
  ASSERT_TRUE(session->StartStop());
  EXPECT_TRUE(session->IsReceiving());
  EXPECT_EQ(Column("Result_Log_His", "fMeterID"), std::vector<std::string>(3, " LP-1"))
      << "written at the next Start, then kept in the history";
}

}  // namespace
}  // namespace tessel
