// tesselctl patients, assign and unassign end to end, as a new user tries them headless: the
// three-record sample of two meters downloaded through a socat pair, a patient added, the first
// meter's results assigned, and the FHIR bundle checked by an independent validator.

#include <sys/stat.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "store/Sqlite.h"
#include "support/FhirBundleCheck.h"
#include "support/Tesselctl.h"

namespace tessel {
namespace {

namespace fs = std::filesystem;

// Three words, to show how a name is split: the last becomes the family name and the two before it
// the given names, in their order.
constexpr char kName[] = "Anna Maria Schmidt";

class PatientCommandTest : public test::TesselctlTest {
 protected:
  void SetUp() override {
    const auto [exitCode, printed] = Download({QString(SAMPLES_DIR) + "/transfer-3.txt"});
    ASSERT_EQ(exitCode, 0) << stderrText.toStdString();
    // Made here because an export does not create a missing folder but fails.
    fs::create_directories(dir.Path() / "exports");
  }

  QString Export(const char* name) const {
    return QString::fromStdString((dir.Path() / "exports" / name).string());
  }

  // Hands the outcome back without judging it, so that a test can check the exit code and the text
  // itself.
  Finished AddAnna() {
    return Run({"patients", "add", "--identifier", "MRN-0042", "--name", kName, "--birth-date",
                "1970-03-05", "--gender", "female"});
  }
};

TEST_F(PatientCommandTest, AMetersResultsGoToAPatientWhomTheFhirBundleNames) {
  const Finished added = AddAnna();
  ASSERT_EQ(added.exitCode, 0) << added.err;
  EXPECT_EQ(added.out, "Added the patient MRN-0042.\n");
  // Everything but the identifier differs from the first patient, so the refusal rests on the
  // identifier alone.
  const Finished again = Run({"patients", "add", "--identifier", "MRN-0042", "--name",
                              "Other Person", "--birth-date", "1980-01-01", "--gender", "male"});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_EQ(again.err, "tesselctl: The identifier MRN-0042 belongs to another patient already.\n");
  // Month 13 is a fault in the command line, hence exit code 2, while the identifier already taken
  // gave 1. The identifier is a new one, so that it cannot be the cause.
  const Finished wrong = Run({"patients", "add", "--identifier", "MRN-7", "--name", "Wei Zhang",
                              "--birth-date", "1980-13-01", "--gender", "male"});
  EXPECT_EQ(wrong.exitCode, 2);
  EXPECT_EQ(wrong.err,
            "tesselctl: The birth date is no date of the form YYYY-MM-DD from 1900 on.\n");

  const Finished assigned = Run({"assign", "--patient", "MRN-0042", "--meter", "LP-000123"});
  ASSERT_EQ(assigned.exitCode, 0) << assigned.err;
  EXPECT_EQ(assigned.out, "Assigned 2 results to the patient MRN-0042.\n");
  EXPECT_EQ(Run({"assign", "--patient", "MRN-0042", "--meter", "LP-000123"}).out,
            "Assigned 0 results to the patient MRN-0042.\n")
      << "a meter's results that have a patient are left";
  // The whole output is compared, which also shows that the two refused commands left no patient
  // behind.
  EXPECT_EQ(Run({"patients", "list"}).out,
            "Identifier\tName\tBirth date\tGender\nMRN-0042\tAnna Maria Schmidt\t1970-03-05\t"
            "female\n");
  const Finished shown = Run({"patients", "show", "MRN-0042"});
  EXPECT_NE(shown.out.find("Last meter: LP-000123\n"), std::string::npos) << shown.out;
  // These row numbers are the ones given to unassign further down.
  EXPECT_NE(shown.out.find("Results: 1 2\n"), std::string::npos) << shown.out;

  // An older, world-readable file of that name is replaced by one for the owner's eyes only.
  std::ofstream(Export("bundle.json").toStdString()) << "{}";
  fs::permissions(Export("bundle.json").toStdString(), fs::perms(0644));
  const Finished exported = Run({"export", "--format", "fhir", "--output", Export("bundle.json")});
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  struct stat file {};
  // The mask leaves out the bits for the file's type. Had the export only emptied and refilled the
  // old file, its mode would still be 0644.
  ASSERT_EQ(::stat(Export("bundle.json").toStdString().c_str(), &file), 0);
  EXPECT_EQ(file.st_mode & 0777, 0600u);

  test::ExpectValidFhir(Export("bundle.json").toStdString());
  const QJsonObject bundle = test::ReadBundle(Export("bundle.json").toStdString());
  const auto patients = test::Resources(bundle, "Patient");
  // An ASSERT, because the next line dereferences the first element. The key bound there is what
  // the subjects of reports and observations are compared with.
  ASSERT_EQ(patients.size(), 1u);
  const auto& [anna, patient] = *patients.begin();
  EXPECT_EQ(patient["identifier"][0]["system"], "urn:tesselhb:patient-identifier");
  EXPECT_EQ(patient["identifier"][0]["value"], "MRN-0042");
  EXPECT_EQ(patient["name"][0]["family"], "Schmidt");
  EXPECT_EQ(patient["name"][0]["given"].toArray(), (QJsonArray{"Anna", "Maria"}));
  EXPECT_EQ(patient["birthDate"], "1970-03-05");
  EXPECT_EQ(patient["gender"], "female");
  // Each report and observation of the assigned meter is Anna's; the other meter's nobody's.
  std::map<QString, QString> devices;
  // Observations refer to a device by its key in the bundle, so this table leads from there to the
  // meter's serial number. It is trimmed so that spaces around it do not spoil the lookup.
  for (const auto& [urn, device] : test::Resources(bundle, "Device"))
    devices[urn] = device["serialNumber"].toString().trimmed();
  std::map<QString, std::set<QString>> subjects;  // meter → subjects of its observations
  std::map<QString, int> observations;
  for (const auto& [urn, observation] : test::Resources(bundle, "Observation")) {
    const QString meter = devices[observation["device"]["reference"].toString()];
    // An observation without a subject enters an empty string. A set that holds only the patient
    // therefore means that every observation of the meter is the patient's, and one that holds
    // only the empty string that none has a subject.
    subjects[meter].insert(observation["subject"]["reference"].toString());
    ++observations[meter];
  }
  EXPECT_GT(observations["LP-000123"], 2);
  EXPECT_EQ(subjects["LP-000123"], std::set<QString>{anna});
  EXPECT_GT(observations["LP-000124"], 0);
  EXPECT_EQ(subjects["LP-000124"], std::set<QString>{QString()});
  int reports = 0;
  for (const auto& [urn, report] : test::Resources(bundle, "DiagnosticReport"))
    reports += report["subject"]["reference"] == anna;
  EXPECT_EQ(reports, 2);

  const Finished csv =
      Run({"export", "--format", "csv", "--patient", "MRN-0042", "--output", Export("anna.csv")});
  ASSERT_EQ(csv.exitCode, 0) << csv.err;
  const std::string rows = test::ReadFile(Export("anna.csv").toStdString());
  // Three line ends: the title and the patient's two results, without the result of the other
  // meter.
  EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 3) << rows;
  EXPECT_NE(rows.find(",Anna Maria Schmidt,MRN-0042\r\n"), std::string::npos) << rows;

  const Finished unassigned = Run({"unassign", "--row", "1", "2"});
  EXPECT_EQ(unassigned.out, "Took the patient from 2 results.\n") << unassigned.err;
  Database db(DbPath(), folder.kKey);
  // count(*) counts each row, count(fToPatient) only those where it is not NULL. The assignment
  // has a patient and its undoing has none, which gives 2 and 1. The repeated assignment that
  // changed nothing left no row.
  Statement audit(db, "SELECT count(*), count(fToPatient) FROM Patient_Audit");
  audit.Step();
  EXPECT_EQ(audit.Integer(0), 2) << "the assignment and its undoing";
  EXPECT_EQ(audit.Integer(1), 1);

  // Searched at the end, so that whatever the commands above wrote is covered.
  for (const char* secret : {"Schmidt", "1970-03-05"})
    EXPECT_EQ(DataFilesHolding(secret), std::set<std::string>{}) << secret << " is in no log";
}

TEST_F(PatientCommandTest, ThePatientsNameIsNotInTheProcessList) {
  // A write of another connection holds the database, so that the command waits where it can be
  // looked at.
  Database db(DbPath(), folder.kKey);
  // IMMEDIATE takes the write lock at once; a plain BEGIN would wait for the first write and hold
  // nobody up.
  db.Execute("BEGIN IMMEDIATE");
  QProcess add;
  // The name is given as a separate argument and the birth date behind an equals sign, so both
  // ways of passing a value are covered.
  add.start(Program(), {"patients", "add", "--identifier", "MRN-0042", "--name", kName,
                        "--birth-date=1970-03-05", "--gender", "female"});
  ASSERT_TRUE(add.waitForStarted());
  // Long after its start, and still waiting for the database.
  QThread::msleep(700);
  // The command must still be running, since a process that has ended no longer shows its
  // arguments and the checks for missing text would pass without proving anything.
  ASSERT_EQ(add.state(), QProcess::Running);
  const std::string cmdline =
      test::ReadFile("/proc/" + std::to_string(add.processId()) + "/cmdline");
  // Lets the waiting command write. This has to follow the reading of its command line and come
  // before the wait for its end.
  db.Execute("COMMIT");
  ASSERT_TRUE(add.waitForFinished(20000));
  EXPECT_EQ(add.exitCode(), 0) << add.readAllStandardError().toStdString();
  // The identifier is still visible, which proves that the text read was not empty and gives the
  // two checks below their meaning.
  EXPECT_NE(cmdline.find("MRN-0042"), std::string::npos) << "the command line was read";
  EXPECT_EQ(cmdline.find("Schmidt"), std::string::npos);
  EXPECT_EQ(cmdline.find("1970"), std::string::npos);
}

TEST_F(PatientCommandTest, ANameInLatin1BytesIsTakenAsTheMetersTextIs) {
  // A terminal that sends Latin-1: each byte that is no UTF-8 is its Latin-1 character.
  QProcess add;
  // A shell is used because QProcess encodes its arguments itself and could not pass these raw
  // bytes. printf turns octal 351 and 374 into the single bytes E9 and FC, $0 is the program's
  // path, and exec makes the exit code the program's own.
  add.start("/bin/sh", {"-c",
                        "exec \"$0\" patients add --identifier MRN-7 --name \"$(printf 'Jos\\351 "
                        "M\\374ller')\" --birth-date 1970-03-05 --gender male",
                        Program()});
  ASSERT_TRUE(add.waitForFinished(20000));
  ASSERT_EQ(add.exitCode(), 0) << add.readAllStandardError().toStdString();
  const Finished listed = Run({"patients", "list"});
  // The list shows the two characters in UTF-8: the byte E9 has become C3 A9, and FC has become C3
  // BC.
  EXPECT_NE(listed.out.find("Jos\xc3\xa9 M\xc3\xbcller"), std::string::npos) << listed.out;
}

}  // namespace
}  // namespace tessel
