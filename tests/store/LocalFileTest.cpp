/*
 * Checks that a database file of an earlier shape is brought to the current one without losing
 * rows, audit or marks of what was sent. Old files come from two sources: tables built here by
 * hand, and stored files copied into a temporary folder. Each is opened, upgraded and then used
 * through the register, the assignments and the outbox, so the new tables must work and not merely
 * exist. The last test covers the two files an upgrade must leave alone, one already current and
 * one too new.
 */
#include "store/LocalFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "store/Outbox.h"
#include "store/PatientAssignments.h"
#include "store/PatientAuditChain.h"
#include "store/PatientRegister.h"
#include "store/ResultRevisions.h"
#include "store/Schema.h"
#include "store/Sqlite.h"
#include "support/Person.h"
#include "support/ProgramFolder.h"
#include "support/TempDir.h"

namespace tessel {
namespace {

// The name is compared exactly, letter case included, so it must be spelled as the schema spells
// it.
bool HasTable(Database& db, const std::string& name) {
  Statement table(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
  table.Bind(1, name);
  return table.Step();
}

// The tables the Parts declare, as the first released tessel-dbsetup made them.
void MakeShapeOfTheParts(Database& db) {
  for (const TableDef* table :
       {&ResultLogTable(), &ResultLogHisTable(), &PatientInfoTable(), &SystemInfoTable()})
    db.Execute(CreateTableSql(*table));
  // The one row the upgrade has to keep; it gets fID 1, which the tests assign to a patient
  // afterwards.
  db.Execute("INSERT INTO Result_Log (fPatientID, fMeterID) VALUES (-1000, ' LP-1')");
}

// What a later release left before the shapes were numbered: the register without the audit's
// chain, and the clinic store's row marks of one store.
void MakeShapeWithTheRegister(Database& db) {
  MakeShapeOfTheParts(db);
  db.Execute("ALTER TABLE Patient_info ADD COLUMN fIdentifier VARCHAR(64)");
  db.Execute("ALTER TABLE Patient_info ADD COLUMN fIdentifierSystem VARCHAR(255)");
  db.Execute("CREATE UNIQUE INDEX Patient_info_fID ON Patient_info (fID)");
  db.Execute("CREATE UNIQUE INDEX Patient_info_Identifier ON Patient_info (fIdentifier)");
  db.Execute("CREATE TABLE Result_Patient (fResultID INTEGER PRIMARY KEY, fPatientID INTEGER)");
  db.Execute(
      "CREATE TABLE Patient_Audit (fID INTEGER PRIMARY KEY AUTOINCREMENT, fWhen VARCHAR(19) NOT "
      "NULL, fUser VARCHAR(64) NOT NULL, fWorkstation VARCHAR(255) NOT NULL, fFromPatient "
      "INTEGER, fToPatient INTEGER, fRows TEXT NOT NULL)");
  // An entry written without any chain value, so the upgrade has to begin the chain over an audit
  // that already holds something.
  db.Execute(
      "INSERT INTO Patient_Audit (fWhen, fUser, fWorkstation, fToPatient, fRows) VALUES "
      "('2026-03-05 09:00:00', 'nurse', 'desk-1', 1, '1')");
  db.Execute(
      "CREATE TABLE Clinic_Sent (fStore VARCHAR(255) PRIMARY KEY, fLastID INTEGER NOT NULL, "
      "fSentAt VARCHAR(20))");
  // Keyed by the store's name. The test opens its outbox under the same name, and would find no
  // mark under another.
  db.Execute("INSERT INTO Clinic_Sent VALUES ('service=clinic', 1, '2026-03-05 09:00:00')");
}

// A file of every earlier shape opens at the current one, keeping what it held.
TEST(LocalFile, AFileOfAnEarlierShapeIsBroughtToTheCurrentOneKeepingItsRows) {
  const struct {
    const char* shape;
    void (*make)(Database&);
    std::int64_t rowsSent;  // the clinic store's mark it held
  } earlier[] = {{"the Parts' tables", MakeShapeOfTheParts, 0},
                 {"the register without its chain", MakeShapeWithTheRegister, 1}};
  for (const auto& c : earlier) {
    test::TempDir dir;
    const std::string path = (dir.Path() / "old.dat").string();
    {
      // In a scope of its own, so the old shape is written and closed before the file is opened
      // the way the program meets it.
      Database old(path, test::ProgramFolder::kKey, true);
      c.make(old);
    }
    Database db(path, test::ProgramFolder::kKey);
    // Neither maker sets a shape number, so both files read as 0 however much they differ. The
    // upgrade must therefore look at which tables and columns are there.
    EXPECT_EQ(LocalFileShape(db), 0) << c.shape;
    UpgradeLocalFile(db);
    EXPECT_EQ(LocalFileShape(db), kLocalFileShape) << c.shape;
    for (const char* table : {"Patient_Audit", "Clinic_File", "Outbox_Mark", "Outbox_Refused",
                              "Clinic_Patient_Log", "Clinic_Patient_Version", "Patient_Source"})
      EXPECT_TRUE(HasTable(db, table)) << c.shape << ": " << table;
    // The second shape did hold Clinic_Sent; its mark must come back through the outbox, checked
    // below, before the old table may go.
    for (const char* table : {"Clinic_Sent", "Clinic_Refused", "Clinic_Patient_Sent"})
      EXPECT_FALSE(HasTable(db, table)) << c.shape << ": " << table << " moved into the outbox";
    // An empty result means the check found no fault, here also for the entry that was stored
    // without a chain.
    EXPECT_EQ(CheckPatientAudit(db), std::nullopt) << c.shape << ": the chain begins whole";
    Outbox marks(db, "service=clinic");
    EXPECT_EQ(marks.Mark(OutboxKind::ClinicRows), c.rowsSent) << c.shape;
    // The time of the last confirmation has to move along with the mark; a store with no mark has
    // an empty one.
    EXPECT_EQ(marks.ConfirmedAt(OutboxKind::ClinicRows), c.rowsSent ? "2026-03-05 09:00:00" : "")
        << c.shape;
    Statement rows(db, "SELECT count(*) FROM Result_Log");
    rows.Step();
    EXPECT_EQ(rows.Integer(0), 1) << c.shape;
    // The register works as in a new file.
    const std::int64_t id = PatientRegister(db).Add(test::Person("MRN-7", "Anna", "Schmidt"));
    // Assign returns how many rows it assigned, so 1 says the old row was found under its old
    // number.
    EXPECT_EQ(PatientAssignments(db, {"nurse", "desk-1"}).Assign({1}, id), 1) << c.shape;
  }
}

// Files made by earlier versions' own tessel-dbsetup, with a few rows (earlier/README.md).
TEST(LocalFile, FilesOfEarlierVersionsOpenAtTheCurrentShapeWithTheirRowsAndMarks) {
  const struct {
    const char* file;
    std::int64_t patients;
    std::int64_t rowsSent;
    std::size_t refused;
    std::int64_t patientsSent;
    // Not zero in just one of the files, so a mark dropped on the way into the outbox shows there.
    std::int64_t takeFrom;
    // In the two files that have them, result 2 goes to patient 1, is then marked as the wrong
    // patient's, and goes to patient 2. The move thus takes three revisions, and each result
    // numbers its own from 1.
    std::vector<ResultRevision> revisions;  // from the audit it held
  } earlier[] = {{"2026-12-16-2b416d8.dat", 0, 0, 0, 0, 0, {}},
                 {"2027-01-04-1721b7a.dat", 1, 0, 0, 0, 0, {}},
                 {"2027-01-04-4d40c2c.dat", 1, 2, 1, 1, 745, {}},
                 {"2027-01-04-39c9989.dat",
                  2,
                  0,
                  0,
                  0,
                  0,
                  {{1, 1, 1, 1, ResultRevision::Status::Final, "2027-01-04 19:51:15"},
                   {2, 2, 1, 1, ResultRevision::Status::Final, "2027-01-04 19:51:15"},
                   {3, 2, 2, 1, ResultRevision::Status::WrongPatient, "2027-01-04 19:51:15"},
                   {4, 2, 3, 2, ResultRevision::Status::Final, "2027-01-04 19:51:15"},
                   {5, 1, 2, 1, ResultRevision::Status::WrongPatient, "2027-01-04 19:51:15"}}},
                 {"2027-01-04-fd6a576.dat",
                  2,
                  0,
                  0,
                  0,
                  0,
                  {{1, 1, 1, 1, ResultRevision::Status::Final, "2027-01-04 23:41:21"},
                   {2, 2, 1, 1, ResultRevision::Status::Final, "2027-01-04 23:41:21"},
                   {3, 2, 2, 1, ResultRevision::Status::WrongPatient, "2027-01-04 23:41:21"},
                   {4, 2, 3, 2, ResultRevision::Status::Final, "2027-01-04 23:41:21"},
                   {5, 1, 2, 1, ResultRevision::Status::WrongPatient, "2027-01-04 23:41:21"}}}};
  for (const auto& c : earlier) {
    test::TempDir dir;
    const std::filesystem::path path = dir.Path() / c.file;
    // The upgrade rewrites the file it is given, so it gets a copy; the stored one must keep its
    // old shape for the next run.
    std::filesystem::copy_file(std::filesystem::path(EARLIER_FILES_DIR) / c.file, path);
    // The stored files are encrypted with this key. If the constant changes, they can no longer be
    // opened and have to be made again.
    Database db(path.string(), test::ProgramFolder::kKey);
    UpgradeLocalFile(db);
    EXPECT_EQ(LocalFileShape(db), kLocalFileShape) << c.file;
    const auto count = [&](const char* table) {
      // A table name cannot be bound as a parameter in SQL, so it is joined into the text; the
      // callers pass literals.
      Statement rows(db, std::string("SELECT count(*) FROM ") + table);
      rows.Step();
      return rows.Integer(0);
    };
    EXPECT_EQ(count("Result_Log_His"), 1) << c.file;
    EXPECT_EQ(count("Result_Log"), 1) << c.file;
    EXPECT_EQ(count("Patient_info"), c.patients) << c.file;
    Outbox marks(db, "service=clinic");
    EXPECT_EQ(marks.Mark(OutboxKind::ClinicRows), c.rowsSent) << c.file;
    EXPECT_EQ(marks.Refusals(OutboxKind::ClinicRows).size(), c.refused) << c.file;
    EXPECT_EQ(marks.Mark(OutboxKind::ClinicPatients), c.patientsSent) << c.file;
    EXPECT_EQ(marks.Mark(OutboxKind::ClinicTakeFrom), c.takeFrom) << c.file;
    EXPECT_EQ(CheckPatientAudit(db), std::nullopt) << c.file;
    // Starts from the beginning with a limit far above the five expected, so a surplus revision
    // would show as well as a missing one.
    EXPECT_EQ(ResultRevisions(db).After(0, 100), c.revisions) << c.file;
    EXPECT_FALSE(LocalFileIdentity(db).empty()) << c.file;
    // The register works as in a new file.
    const std::int64_t id = PatientRegister(db).Add(test::Person("MRN-8", "Jan", "Novak"));
    EXPECT_EQ(PatientAssignments(db, {"nurse", "desk-1"}).Assign({2}, id), 1) << c.file;
    // Counts as added only if the register did not know the patient, so none of the stored files
    // may already hold this identifier.
    EXPECT_TRUE(PatientRegister(db)
                    .TakeFromEhr(test::Person("MRN-5", "Eva", "Berg"), "2027-01-05 08:00:00")
                    .added)
        << c.file;
  }
}

TEST(LocalFile, AFileOfTheCurrentShapeIsNotWrittenAndANewerOneIsRefusedUnchanged) {
  test::ProgramFolder folder;
  const std::string path = folder.DbPath();
  {
    Database db(path, folder.kKey);
    EXPECT_EQ(LocalFileShape(db), kLocalFileShape) << "a new file is made at the current shape";
  }
  // Read while no connection is open, so that the bytes on disk are complete.
  const std::string before = test::ReadFile(path);
  {
    Database db(path, folder.kKey);
    UpgradeLocalFile(db);
  }
  // Bytes are compared and not rows, so a rewrite that leaves equal rows would show too.
  EXPECT_EQ(test::ReadFile(path), before) << "nothing to do, nothing written";

  {
    Database db(path, folder.kKey);
    // The shape number is kept in SQLite's user_version. One above the current is the nearest
    // shape that has to be refused.
    db.Execute("PRAGMA user_version = " + std::to_string(kLocalFileShape + 1));
  }
  const std::string newer = test::ReadFile(path);
  Database db(path, folder.kKey);
  try {
    UpgradeLocalFile(db);
    // Without this the test would pass when nothing is thrown, as the message is checked only in
    // the handler.
    ADD_FAILURE() << "a newer file was taken";
  } catch (const DatabaseError& error) {
    EXPECT_EQ(std::string(error.what()),
              "The database file was made by a newer version of TesselHB (shape " +
                  std::to_string(kLocalFileShape + 1) + "); this version reads files up to shape " +
                  std::to_string(kLocalFileShape) +
                  ". Install the newer version; the file was not changed.");
  }
  // The refusal has to come before the first write, or a newer program could find its file half
  // changed.
  EXPECT_EQ(test::ReadFile(path), newer);
}

}  // namespace
}  // namespace tessel
