// The clinic store as an administrator and a workstation meet it: tessel-dbsetup sets it up,
// tesselctl download stores the sample locally, tesselctl clinic tells and sends what waits.

#include <signal.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "clinic/ClinicSchema.h"
#include "clinic/Postgres.h"
#include "clinic/ThrowawayStore.h"
#include "store/PatientRegister.h"
#include "store/Sqlite.h"
#include "support/FhirBundleCheck.h"
#include "support/Tesselctl.h"

namespace tessel {
namespace {

// The base fixture supplies one program folder with its local file and the Run and Download
// helpers; this class adds a PostgreSQL store of the test's own. Tests of a single workstation use
// the fixture's folder, and tests that need roles or several folders make Desk objects against the
// same store. GoogleTest builds the fixture anew for each test, so rows, roles and triggers of one
// test never reach another.
class ClinicCommandTest : public test::TesselctlTest {
 protected:
  // tessel-dbsetup of the program folder, run to its end.
  Finished SetUpTool(const QStringList& args) {
    QProcess tool;
    tool.start(QString(APP_DIR) + "/tessel-dbsetup", args);
    // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and so
    // cannot stand in a function that returns one.
    EXPECT_TRUE(tool.waitForFinished(60000));
    return {tool.exitCode(), tool.readAllStandardOutput().toStdString(),
            tool.readAllStandardError().toStdString()};
  }
  // Opening the stream truncates APP.INI, so each call replaces the whole setting. The temporary
  // stream is closed at the end of the statement, so the next command already reads the new text.
  void NameClinicStore(const std::string& setting) {
    std::ofstream(dir.Path() / "APP.INI") << "[CLINIC]\nService=" << setting << "\n";
  }
  // Counts the rows of all workstations over a fresh connection as postgres, so the result does
  // not depend on the setting under test. It comes back as text, which is why callers compare it
  // with strings such as "3".
  std::string StoredCount() {
    PgConnection owner(store.Conninfo("postgres"));
    return owner.Execute("SELECT count(*) FROM clinic_results").Text(0, 0);
  }

  test::ThrowawayStore store;
};

// Follows one workstation from an empty server to a sent download, then through the ways a store
// can fail. The exit statuses are the contract for scripts: 0 when nothing waits, 8 when rows
// wait, 6 for a store out of reach, 7 for a refusal.
TEST_F(ClinicCommandTest, AWorkstationsDownloadReachesTheStoreOnce) {
  const QString owner = QString::fromStdString(store.Conninfo("postgres"));
  Finished setUp = SetUpTool({"--clinic", owner});
  EXPECT_EQ(setUp.exitCode, 0) << setUp.err;
  const std::string version = std::to_string(kClinicSchemaVersion);
  EXPECT_EQ(setUp.out, "The clinic schema was created at version " + version + ".\n");
  // The second run meets an existing schema: it must leave that as it is and still create the
  // role.
  setUp = SetUpTool(
      {"--clinic", owner, "--add-workstation", QString::fromStdString(store.Role("desk"))});
  EXPECT_EQ(setUp.exitCode, 0) << setUp.err;
  EXPECT_EQ(setUp.out, "The clinic schema is at version " + version +
                           "; nothing was changed.\nCreated the workstation role " +
                           store.Role("desk") + "\n");

  NameClinicStore(store.Conninfo(store.Role("desk")));
  ASSERT_EQ(Download({QString(SAMPLES_DIR) + "/transfer-3.txt"}).first, 0)
      << stderrText.toStdString();
  // The file's bytes are kept before status runs, so that any write by it, even one that leaves
  // the rows alone, shows in the comparison.
  const std::string before = test::ReadFile(DbPath());
  Finished status = Run({"clinic", "status"});
  EXPECT_EQ(test::ReadFile(DbPath()), before) << "status only reads the local file";
  EXPECT_EQ(status.exitCode, 8) << status.err;
  EXPECT_NE(status.out.find("Waiting: 3 rows\nLast sent: never\n"), std::string::npos)
      << status.out;

  const Finished sent = Run({"clinic", "send"});
  EXPECT_EQ(sent.exitCode, 0) << sent.err;
  EXPECT_EQ(sent.out, "Sent 3 rows to the clinic store.\n");
  status = Run({"clinic", "status"});
  EXPECT_EQ(status.exitCode, 0) << status.err;
  EXPECT_NE(status.out.find("Waiting: 0 rows"), std::string::npos) << status.out;
  // The three rows have gone out, so a repeated send finds nothing; the count of 3 below shows the
  // store agrees.
  EXPECT_EQ(Run({"clinic", "send"}).out, "Sent 0 rows to the clinic store.\n");
  EXPECT_EQ(StoredCount(), "3") << "none twice";

  // A store that is away: what waits stays, and the exit status says why.
  NameClinicStore("host=" + (dir.Path() / "gone").string() + " dbname=clinic");
  const Finished away = Run({"clinic", "send"});
  EXPECT_EQ(away.exitCode, 6);
  EXPECT_NE(away.err.find("tesselctl: The clinic store cannot be reached"), std::string::npos)
      << away.err;
  // Here the server answers but turns the role down, which has to be told apart from the
  // unreachable server above.
  NameClinicStore(store.Conninfo("nobody"));
  EXPECT_EQ(Run({"clinic", "status"}).exitCode, 7) << "refused";
  NameClinicStore("");
  EXPECT_EQ(Run({"clinic", "status"}).exitCode, 1);
}

// A workstation of the clinic: a program folder of its own whose setting names the store as its
// own role.
class Desk : public test::Tesselctl {
 public:
  // The schema must be set up before a Desk is made, since its role is added to the store as
  // postgres here. The role member is initialised first, so the body can use it both for
  // AddWorkstation and for the setting.
  Desk(const test::ThrowawayStore& store, const std::string& name) : role(store.Role(name)) {
    PgConnection owner(store.Conninfo("postgres"));
    AddWorkstation(owner, role);
    Name(store.Conninfo(role));
  }
  // Replaces the whole setting; a test can call it again to send this desk to the server by
  // another path.
  void Name(const std::string& setting) {
    std::ofstream(dir.Path() / "APP.INI") << "[CLINIC]\nService=" << setting << "\n";
  }
  // Starts a command; Ended gives its end.
  void Start(QProcess& ctl, const QStringList& args) { ctl.start(Program(), args); }

  // The name as store.Role gives it, not the short one passed in; exports show it as the
  // workstation, so tests compare with this.
  std::string role;
};

// Collects a command begun with Desk::Start. Reading the output empties the process's buffers, so
// call it once for each process.
Desk::Finished Ended(QProcess& ctl) {
  EXPECT_TRUE(ctl.waitForFinished(60000));
  return {ctl.exitCode(), ctl.readAllStandardOutput().toStdString(),
          ctl.readAllStandardError().toStdString()};
}

// A file read back by Python's csv module: its rows, each a list of cells.
std::vector<std::vector<std::string>> ReadCsv(const std::string& path) {
  // The script prints a JSON array of rows in which each cell is itself an array; the cell's text
  // is its second element, hence the [1] below.
  QProcess reader;
  reader.start("/usr/bin/python3", {QString(EXPORT_TESTS_DIR) + "/read_csv.py", "python",
                                    QString::fromStdString(path)});
  EXPECT_TRUE(reader.waitForFinished(60000));
  EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
  std::vector<std::vector<std::string>> rows;
  for (const QJsonValue row : QJsonDocument::fromJson(reader.readAllStandardOutput()).array()) {
    rows.emplace_back();
    for (const QJsonValue cell : row.toArray())
      rows.back().push_back(cell.toArray()[1].toString().toStdString());
  }
  // When the reader fails, the JSON is empty and so is the result, which is why callers assert the
  // number of rows before they index into them.
  return rows;
}

// A send frozen in its COPY (a backend stopped, a disk full) holds nothing of the local file: a
// download and a second send of the workstation meanwhile end well.
TEST_F(ClinicCommandTest, AFrozenSendHoldsNeitherADownloadNorAnotherSend) {
  // The first send is held asleep inside the store while a second send and a download run on the
  // same local file. If the first kept a lock on that file, the download would fail or complain
  // that it is "locked".
  PgConnection owner(store.Conninfo("postgres"));
  SetUpClinicSchema(owner);
  Desk desk(store, "desk");
  {
    // The block closes this connection before any command opens the file, so the test itself holds
    // no lock on it.
    Database local(desk.DbPath(), test::ProgramFolder::kKey);
    // One transaction around the loop, since SQLite would otherwise commit each of the 60000
    // inserts by itself.
    Transaction fill(local);
    for (int i = 0; i < 60000; ++i)
      local.Execute("INSERT INTO Result_Log (fMeterID) VALUES ('LP-000001')");
    fill.Commit();
  }
  // The insert of the row with local_id 5 sleeps for 8 seconds and the others pass at once. RETURN
  // NEW matters: a BEFORE trigger that returned null would make PostgreSQL skip the row.
  owner.Execute(
      "CREATE FUNCTION stall() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
      "IF NEW.local_id = 5 THEN PERFORM pg_sleep(8); END IF; RETURN NEW; END $$");
  // Row triggers fire for COPY as well as for INSERT, so this stalls a send in the middle of its
  // stream.
  owner.Execute(
      "CREATE TRIGGER stall BEFORE INSERT ON clinic_results FOR EACH ROW EXECUTE FUNCTION "
      "stall()");
  QProcess first, second;
  desk.Start(first, {"clinic", "send"});
  // The server itself tells when a backend is inside pg_sleep. Waiting for that, instead of for a
  // fixed time, makes sure the first send is stalled before the others begin.
  const std::string stalled = "SELECT count(*) FROM pg_stat_activity WHERE wait_event = 'PgSleep'";
  while (owner.Execute(stalled).Text(0, 0) != "1")
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  desk.Start(second, {"clinic", "send"});
  const auto downloaded = desk.Download({QString(SAMPLES_DIR) + "/transfer-3.txt"});
  EXPECT_EQ(downloaded.first, 0) << desk.stderrText.toStdString();
  EXPECT_EQ(desk.stderrText.toStdString().find("locked"), std::string::npos)
      << desk.stderrText.toStdString();
  for (QProcess* send : {&first, &second}) {
    const Desk::Finished sent = Ended(*send);
    EXPECT_EQ(sent.exitCode, 0) << sent.err;
    EXPECT_EQ(sent.err, "");
  }
  // The download may have stored its rows after both sends had read theirs, so one more send takes
  // whatever is left. The total is then 60000 + 3 = 60003.
  EXPECT_EQ(desk.Run({"clinic", "send"}).exitCode, 0);
  EXPECT_EQ(StoredCount(), "60003");
}

// Two desks start from the same patient and change the phone differently. The lab sends first, so
// the front desk, whose send meets the other value, is the one asked to choose.
TEST_F(ClinicCommandTest, APatientChangedAtTwoDesksIsListedAndChosenAtTheDeskThatSentLast) {
  PgConnection owner(store.Conninfo("postgres"));
  SetUpClinicSchema(owner);
  Desk front(store, "front"), lab(store, "lab");
  ASSERT_EQ(front
                .Run({"patients", "add", "--identifier", "MRN-0042", "--name", "Anna Schmidt",
                      "--birth-date", "1970-03-05", "--gender", "female"})
                .exitCode,
            0);
  ASSERT_EQ(front.Run({"clinic", "send"}).exitCode, 0);
  // The lab has nothing of its own to send; this send brings the patient into its local file,
  // which the change below relies on.
  ASSERT_EQ(lab.Run({"clinic", "send"}).exitCode, 0);
  // Edits the desk's file directly through the register. The desk must already hold MRN-0042, as
  // the lookup's result is dereferenced at once.
  const auto changed = [](Desk& desk, const std::string& phone) {
    Database local(desk.DbPath(), test::ProgramFolder::kKey);
    Patient anna = *PatientRegister(local).ByIdentifier("MRN-0042");
    anna.phone = phone;
    PatientRegister(local).Update(anna);
  };
  changed(front, "+49 111");
  changed(lab, "+49 222");
  ASSERT_EQ(lab.Run({"clinic", "send"}).exitCode, 0);
  // The store now holds +49 222 while this desk holds +49 111, so the send lists both versions
  // instead of overwriting either.
  const Finished sent = front.Run({"clinic", "send"});
  EXPECT_NE(sent.out.find("waiting for a choice (tesselctl clinic choose ID here|clinic): 1\n"
                          "  MRN-0042 here: Anna Schmidt, 1970-03-05, female, +49 111, \n"
                          "    in the clinic store: Anna Schmidt, 1970-03-05, female, +49 222, \n"),
            std::string::npos)
      << sent.out;
  EXPECT_NE(front.Run({"clinic", "status"}).out.find("MRN-0042 here"), std::string::npos);
  EXPECT_EQ(front.Run({"clinic", "choose", "MRN-9", "here"}).exitCode, 1) << "no choice waits";
  // A word other than here or clinic is a mistake in the command line and ends with 2, while a
  // patient without a waiting choice ends with 1.
  EXPECT_EQ(front.Run({"clinic", "choose", "MRN-0042", "mine"}).exitCode, 2);
  const Finished chosen = front.Run({"clinic", "choose", "MRN-0042", "here"});
  EXPECT_EQ(chosen.exitCode, 0) << chosen.err;
  // The choice reaches the store only with the next send, which carries the front desk's +49 111
  // over the lab's number.
  ASSERT_EQ(front.Run({"clinic", "send"}).exitCode, 0);
  EXPECT_EQ(owner.Execute("SELECT phone FROM clinic_patients").Text(0, 0), "+49 111");
}

// Downloads and sends of four desks overlap, and the shared export must then hold each desk's
// three rows exactly once, in CSV, in German CSV and in FHIR.
TEST_F(ClinicCommandTest, FourWorkstationsAtOnceReachTheClinicExportOnceEach) {
  PgConnection owner(store.Conninfo("postgres"));
  SetUpClinicSchema(owner);
  std::vector<std::unique_ptr<Desk>> desks;
  for (const char* name : {"desk1", "desk2", "desk3", "desk4"})
    desks.push_back(std::make_unique<Desk>(store, name));
  // Listening, sending and finishing are separate loops so that all four transfers are under way
  // together; one loop would run them one after the other.
  for (auto& desk : desks)
    desk->Listen();
  for (auto& desk : desks)
    desk->Send({QString(SAMPLES_DIR) + "/transfer-3.txt"});
  for (auto& desk : desks)
    ASSERT_EQ(desk->Finish().first, 0) << desk->stderrText.toStdString();
  // Built at its final size, because a QProcess can be neither copied nor moved and the vector
  // therefore cannot grow.
  std::vector<QProcess> sends(desks.size());
  for (std::size_t i = 0; i < desks.size(); ++i)
    desks[i]->Start(sends[i], {"clinic", "send"});
  // By now every send has been started, so waiting for them in turn does not put them in sequence.
  for (QProcess& send : sends) {
    const Desk::Finished sent = Ended(send);
    EXPECT_EQ(sent.exitCode, 0) << sent.err;
    EXPECT_EQ(sent.out, "Sent 3 rows to the clinic store.\n");
  }

  const std::string csv = (dir.Path() / "clinic.csv").string();
  const Finished exported = desks[0]->Run(
      {"export", "--clinic", "--format", "csv", "--output", QString::fromStdString(csv)});
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  EXPECT_EQ(exported.err, "Exported 12 rows to " + csv + ".\n");
  const auto rows = ReadCsv(csv);
  // One row of titles and 4 x 3 = 12 results.
  ASSERT_EQ(rows.size(), 13u);
  EXPECT_EQ(rows[0][0], "Workstation");
  EXPECT_EQ(rows[0][1], "ID");
  std::map<std::string, int> perDesk;
  std::set<std::string> meters;
  for (std::size_t row = 1; row < rows.size(); ++row) {
    ++perDesk[rows[row][0]];
    // Joins the workstation and the ID cell. That cell begins with a space, so the keys looked up
    // below are the role followed by " LP-000123" or " LP-000124".
    meters.insert(rows[row][0] + rows[row][1]);
  }
  for (const auto& desk : desks) {
    // The count catches a lost or doubled row, which the set of meters cannot show, because it
    // keeps equal keys once.
    EXPECT_EQ(perDesk[desk->role], 3) << desk->role;
    EXPECT_TRUE(meters.count(desk->role + " LP-000123") && meters.count(desk->role + " LP-000124"))
        << desk->role;
  }

  // In the user's numbers, as the local file's rows are exported.
  QProcess german;
  // Starts from the test's own environment and changes only the locale, for this one process.
  QProcessEnvironment inGerman = QProcessEnvironment::systemEnvironment();
  inGerman.insert("LC_ALL", "de_DE.UTF-8");
  german.setProcessEnvironment(inGerman);
  const std::string germanCsv = (dir.Path() / "praxis.csv").string();
  desks[2]->Start(german, {"export", "--clinic", "--format", "csv", "--output",
                           QString::fromStdString(germanCsv)});
  ASSERT_EQ(Ended(german).exitCode, 0);
  const auto germanRows = ReadCsv(germanCsv);
  ASSERT_EQ(germanRows.size(), 13u);
  // The whole cell has to read "5,17mmol/L", in whichever column it stands; a decimal point would
  // leave this false.
  bool decimalComma = false;
  for (const auto& row : germanRows)
    decimalComma = decimalComma || std::find(row.begin(), row.end(), "5,17mmol/L") != row.end();
  EXPECT_TRUE(decimalComma) << "CHOL 5.17 in the German decimal separator";

  const std::string json = (dir.Path() / "clinic.json").string();
  ASSERT_EQ(desks[1]
                ->Run({"export", "--clinic", "--format", "fhir", "--output",
                       QString::fromStdString(json)})
                .exitCode,
            0);
  test::ExpectValidFhir(json);
  // A multiset, so that the reports of one workstation are counted: each role must appear as the
  // source of three.
  std::multiset<std::string> sources;
  for (const auto& [urn, report] : test::Resources(test::ReadBundle(json), "DiagnosticReport"))
    sources.insert(report["meta"]["source"].toString().toStdString());
  for (const auto& desk : desks)
    EXPECT_EQ(sources.count("urn:tesselhb:workstation:" + desk->role), 3u) << desk->role;
}

// One row breaks a rule of the store while its neighbours are good. The good rows must arrive, the
// bad one must be reported and kept, and its control characters must not reach the output.
TEST_F(ClinicCommandTest, ASendSaysWhatItSentAndWhatTheStoreRefused) {
  PgConnection owner(store.Conninfo("postgres"));
  SetUpClinicSchema(owner);
  // A rule of the store that one row breaks; its meter ID would retitle and clear a terminal.
  const std::string hostile = "\x1b]0;x\x07\x1b[2J";
  // The pattern matches the "[2J" inside the hostile meter ID, so the sample's own rows pass the
  // check.
  owner.Execute("ALTER TABLE clinic_results ADD CONSTRAINT no_bad CHECK (fmeterid NOT LIKE " +
                std::string("'%[2J%')"));
  Desk desk(store, "desk");
  ASSERT_EQ(desk.Download({QString(SAMPLES_DIR) + "/transfer-3.txt"}).first, 0);
  {
    Database local(desk.DbPath(), test::ProgramFolder::kKey);
    // The three sample rows are already stored, so this one becomes row 4, the number the refusal
    // below names.
    Statement insert(local, "INSERT INTO Result_Log (fMeterID) VALUES (?)");
    insert.Bind(1, hostile);
    insert.Step();
  }
  ASSERT_EQ(desk.Run({"patients", "add", "--identifier", "MRN-0042", "--name", "Anna Schmidt",
                      "--birth-date", "1970-03-05", "--gender", "female"})
                .exitCode,
            0);
  // One assign counts as one change, although the meter has two results; hence "1 change" in the
  // summary.
  ASSERT_EQ(desk.Run({"assign", "--patient", "MRN-0042", "--meter", "LP-000123"}).exitCode, 0);

  const Finished sent = desk.Run({"clinic", "send"});
  EXPECT_EQ(sent.exitCode, 0) << sent.err;
  // Only the first line is compared here; the refusals follow it and are searched for separately.
  EXPECT_EQ(sent.out.substr(0, sent.out.find('\n')),
            "Sent 3 rows, 1 patient and 1 change of results' patients to the clinic store.");
  const std::string refused =
      "Refused by the clinic store for their content, kept in this workstation's file: 1 row\n"
      "  row 4: ERROR:  new row for relation \"clinic_results\" violates check constraint "
      "\"no_bad\"\n";
  EXPECT_NE(sent.out.find(refused), std::string::npos) << sent.out;
  EXPECT_EQ(sent.out.find('\x1b'), std::string::npos)
      << "no control character reaches the terminal";
  // A refused row no longer counts as waiting, so the status is 0 and not 8, yet it stays listed
  // for the user.
  const Finished status = desk.Run({"clinic", "status"});
  EXPECT_EQ(status.exitCode, 0) << "nothing waits: " << status.out;
  EXPECT_NE(status.out.find(refused), std::string::npos) << status.out;
  EXPECT_EQ(StoredCount(), "3");
}

// The front desk sends the results, the patient and the assignment; the lab, which downloaded
// nothing, must then know the patient and export her results from the store.
TEST_F(ClinicCommandTest, APatientAddedAtOneDeskIsFoundAndExportedAtAnother) {
  PgConnection owner(store.Conninfo("postgres"));
  SetUpClinicSchema(owner);
  Desk front(store, "front"), lab(store, "lab");
  ASSERT_EQ(front.Download({QString(SAMPLES_DIR) + "/transfer-3.txt"}).first, 0);
  ASSERT_EQ(front
                .Run({"patients", "add", "--identifier", "MRN-0042", "--name", "Anna Schmidt",
                      "--birth-date", "1970-03-05", "--gender", "female"})
                .exitCode,
            0);
  ASSERT_EQ(front.Run({"assign", "--patient", "MRN-0042", "--meter", "LP-000123"}).exitCode, 0);
  const Finished status = front.Run({"clinic", "status"});
  EXPECT_EQ(status.exitCode, 8);
  // One patient and one assignment make 2; the three waiting results are not part of this number.
  EXPECT_NE(status.out.find("Patients and changes of results' patients waiting: 2\n"),
            std::string::npos)
      << status.out;
  const Finished sent = front.Run({"clinic", "send"});
  EXPECT_EQ(sent.exitCode, 0) << sent.err;
  EXPECT_EQ(front.Run({"clinic", "status"}).exitCode, 0) << "nothing waits";

  // Sending is also how a desk learns the clinic's patients: after it, the lab lists her and
  // refuses a second person under her identifier.
  EXPECT_EQ(lab.Run({"clinic", "send"}).exitCode, 0);
  const Finished listed = lab.Run({"patients", "list"});
  EXPECT_NE(listed.out.find("MRN-0042"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("Anna Schmidt"), std::string::npos) << listed.out;
  const Finished twice =
      lab.Run({"patients", "add", "--identifier", "MRN-0042", "--name", "Other Person",
               "--birth-date", "1980-01-01", "--gender", "male"});
  EXPECT_EQ(twice.exitCode, 1) << "the identifier is the clinic's: " << twice.err;

  const std::string json = (lab.dir.Path() / "anna.json").string();
  const Finished exported = lab.Run({"export", "--clinic", "--patient", "MRN-0042", "--format",
                                     "fhir", "--output", QString::fromStdString(json)});
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  test::ExpectValidFhir(json);
  const QJsonObject bundle = test::ReadBundle(json);
  const auto patients = test::Resources(bundle, "Patient");
  ASSERT_EQ(patients.size(), 1u);
  // The map's key is the patient's URN in the bundle, the same value that reports and observations
  // must give as their subject.
  const auto& [anna, patient] = *patients.begin();
  EXPECT_EQ(patient["identifier"][0]["value"], "MRN-0042");
  EXPECT_EQ(patient["birthDate"], "1970-03-05");
  const auto reports = test::Resources(bundle, "DiagnosticReport");
  EXPECT_EQ(reports.size(), 2u) << "her two results, sent by the front desk";
  for (const auto& [urn, report] : reports) {
    EXPECT_EQ(report["subject"]["reference"], anna);
    // The source names the desk that sent the result, not the lab that runs the export.
    EXPECT_EQ(report["meta"]["source"],
              QString::fromStdString("urn:tesselhb:workstation:" + front.role));
  }
  for (const auto& [urn, observation] : test::Resources(bundle, "Observation"))
    EXPECT_EQ(observation["subject"]["reference"], anna);

  const std::string csv = (lab.dir.Path() / "clinic.csv").string();
  ASSERT_EQ(
      lab.Run({"export", "--clinic", "--format", "csv", "--output", QString::fromStdString(csv)})
          .exitCode,
      0);
  const auto rows = ReadCsv(csv);
  ASSERT_EQ(rows.size(), 4u);
  // Finds a column by its title, so the check does not depend on the order of the columns.
  const auto column = [&](const char* title) {
    return std::find(rows[0].begin(), rows[0].end(), title) - rows[0].begin();
  };
  std::multiset<std::string> named;
  for (std::size_t row = 1; row < rows.size(); ++row)
    named.insert(rows[row][column("Patient")] + "|" + rows[row][column("Patient identifier")]);
  // Two results belong to the assigned meter LP-000123; the third, from LP-000124, has no patient,
  // so both of its cells are empty and give "|".
  EXPECT_EQ(named,
            (std::multiset<std::string>{"|", "Anna Schmidt|MRN-0042", "Anna Schmidt|MRN-0042"}));
  // Checked at both desks after adding, sending and exporting, so each of those commands has had
  // its chance to write her name or birth date to a log.
  for (const Desk* desk : {&front, &lab}) {
    for (const char* secret : {"Schmidt", "1970-03-05"})
      EXPECT_EQ(desk->DataFilesHolding(secret), std::set<std::string>{})
          << secret << " is in no log";
  }
  EXPECT_EQ(lab.Run({"export", "--clinic", "--patient", "MRN-9", "--format", "csv", "--output",
                     QString::fromStdString(csv)})
                .exitCode,
            1);
}

// Cuts the workstation off between two downloads and reconnects it, while the server runs on and
// the test can still count through the store's own socket directory.
TEST_F(ClinicCommandTest, WhatAStoreThatWasAwayLacksIsSentOnceItIsBack) {
  PgConnection owner(store.Conninfo("postgres"));
  SetUpClinicSchema(owner);
  Desk desk(store, "desk");
  // The workstation reaches the server through a socket that can go and come back.
  test::TempDir reach;
  // libpq takes a host that starts with a slash as a directory and looks there for a socket of
  // this name; the link's name must therefore match it exactly.
  const auto socket = reach.Path() / ".s.PGSQL.5432";
  std::filesystem::create_symlink(std::filesystem::path(store.SocketDir()) / ".s.PGSQL.5432",
                                  socket);
  desk.Name("host=" + reach.Path().string() + " dbname=" + store.Name() + " user=" + desk.role);
  ASSERT_EQ(desk.Download({QString(SAMPLES_DIR) + "/transfer-3.txt"}).first, 0);
  ASSERT_EQ(desk.Run({"clinic", "send"}).exitCode, 0);

  std::filesystem::remove(socket);
  // Downloading the same sample again adds three more rows, which is why the store ends with 6 and
  // not 3.
  ASSERT_EQ(desk.Download({QString(SAMPLES_DIR) + "/transfer-3.txt"}).first, 0)
      << "the local file takes the rows at once";
  const Finished failed = desk.Run({"clinic", "send"});
  EXPECT_EQ(failed.exitCode, 6) << failed.err;
  // A failed send still says how much is left, so the user sees that the rows were kept.
  EXPECT_EQ(failed.out, "Waiting: 3 rows\n");
  const Finished noExport = desk.Run({"export", "--clinic", "--format", "csv", "--output",
                                      QString::fromStdString((dir.Path() / "x.csv").string())});
  EXPECT_EQ(noExport.exitCode, 6);
  EXPECT_NE(noExport.err.find("The clinic store cannot be reached"), std::string::npos)
      << noExport.err;

  std::filesystem::create_symlink(std::filesystem::path(store.SocketDir()) / ".s.PGSQL.5432",
                                  socket);
  EXPECT_EQ(desk.Run({"clinic", "send"}).out, "Sent 3 rows to the clinic store.\n");
  EXPECT_EQ(desk.Run({"clinic", "send"}).out, "Sent 0 rows to the clinic store.\n");
  EXPECT_EQ(StoredCount(), "6") << "none twice";
}

// Kills a send after part of it has been committed, then checks that a second send adds exactly
// the missing rows.
TEST_F(ClinicCommandTest, ASendKilledMidwayLosesNothingAndRepeatsNothing) {
  PgConnection owner(store.Conninfo("postgres"));
  SetUpClinicSchema(owner);
  Desk desk(store, "desk");
  {
    Database local(desk.DbPath(), desk.folder.kKey);
    // A single recursive statement makes the 200000 rows, much faster than separate inserts.
    local.Execute(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000) "
        "INSERT INTO Result_Log (fMeterID, fDate) SELECT ' LP-' || i, "
        "'2026-03-05 09:41:00.000' FROM n");
  }
  QProcess send;
  desk.Start(send, {"clinic", "send"});
  // Without this the process ID could still be 0, and kill with 0 signals the caller's whole
  // process group, the test included.
  ASSERT_TRUE(send.waitForStarted());
  // Killed once the store holds part of what was sent.
  for (int tries = 0; tries < 2000 && StoredCount() == "0"; ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ::kill(static_cast<pid_t>(send.processId()), SIGKILL);
  send.waitForFinished();
  // The count comes from another connection, which sees only committed rows. A number between 0
  // and 200000 therefore shows that a send commits in portions.
  const std::string partly = StoredCount();
  EXPECT_NE(partly, "0");
  EXPECT_NE(partly, "200000") << "killed too late to test anything";

  const Finished again = desk.Run({"clinic", "send"});
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(StoredCount(), "200000");
  // Only one desk sends here, so local_id alone identifies a row. With the total also at 200000,
  // equal counts rule out both gaps and repeats.
  EXPECT_EQ(owner.Execute("SELECT count(DISTINCT local_id) FROM clinic_results").Text(0, 0),
            "200000");
}

// Mistakes in the command line end with 2 and a message on stderr, while asking for help ends with
// 0 and prints to stdout.
TEST_F(ClinicCommandTest, AWrongCommandLineIsSaid) {
  const struct {
    QStringList args;
    int exitCode;
    std::string says;
  } cases[] = {
      {{"clinic"}, 2, "clinic needs status, send or choose"},
      {{"clinic", "push"}, 2, "unknown clinic command 'push'"},
      {{"clinic", "send", "extra"}, 2, "unexpected argument 'extra'"},
  };
  for (const auto& c : cases) {
    const Finished run = Run(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.args.join(' ').toStdString();
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
  const Finished help = Run({"clinic", "status", "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("Usage: tesselctl clinic status [options]"), std::string::npos)
      << help.out;
  EXPECT_NE(help.out.find("8 when rows wait"), std::string::npos) << help.out;
  EXPECT_EQ(SetUpTool({"--add-workstation", "desk"}).exitCode, 2) << "only with --clinic";
}

}  // namespace
}  // namespace tessel
