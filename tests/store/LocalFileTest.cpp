#include "store/LocalFile.h"

#include <gtest/gtest.h>

#include <string>

#include "store/PatientAssignments.h"
#include "store/PatientAuditChain.h"
#include "store/PatientRegister.h"
#include "store/Schema.h"
#include "store/Sqlite.h"
#include "support/Person.h"
#include "support/ProgramFolder.h"
#include "support/TempDir.h"

namespace tessel {
namespace {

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
  db.Execute(
      "INSERT INTO Patient_Audit (fWhen, fUser, fWorkstation, fToPatient, fRows) VALUES "
      "('2026-03-05 09:00:00', 'nurse', 'desk-1', 1, '1')");
  db.Execute(
      "CREATE TABLE Clinic_Sent (fStore VARCHAR(255) PRIMARY KEY, fLastID INTEGER NOT NULL, "
      "fSentAt VARCHAR(20))");
  db.Execute("INSERT INTO Clinic_Sent VALUES ('service=clinic', 1, '2026-03-05 09:00:00')");
}

// A file of every earlier shape opens at the current one, keeping what it held.
TEST(LocalFile, AFileOfAnEarlierShapeIsBroughtToTheCurrentOneKeepingItsRows) {
  const struct {
    const char* shape;
    void (*make)(Database&);
  } earlier[] = {{"the Parts' tables", MakeShapeOfTheParts},
                 {"the register without its chain", MakeShapeWithTheRegister}};
  for (const auto& c : earlier) {
    test::TempDir dir;
    const std::string path = (dir.Path() / "old.dat").string();
    {
      Database old(path, test::ProgramFolder::kKey, true);
      c.make(old);
    }
    Database db(path, test::ProgramFolder::kKey);
    EXPECT_EQ(LocalFileShape(db), 0) << c.shape;
    UpgradeLocalFile(db);
    EXPECT_EQ(LocalFileShape(db), kLocalFileShape) << c.shape;
    for (const char* table : {"Patient_Audit", "Clinic_File", "Clinic_Sent", "Clinic_Refused",
                              "Clinic_Patient_Log", "Clinic_Patient_Sent"})
      EXPECT_TRUE(HasTable(db, table)) << c.shape << ": " << table;
    EXPECT_EQ(CheckPatientAudit(db), std::nullopt) << c.shape << ": the chain begins whole";
    Statement rows(db, "SELECT count(*) FROM Result_Log");
    rows.Step();
    EXPECT_EQ(rows.Integer(0), 1) << c.shape;
    // The register works as in a new file.
    const std::int64_t id = PatientRegister(db).Add(test::Person("MRN-7", "Anna", "Schmidt"));
    EXPECT_EQ(PatientAssignments(db, {"nurse", "desk-1"}).Assign({1}, id), 1) << c.shape;
  }
}

TEST(LocalFile, AFileOfTheCurrentShapeIsNotWrittenAndANewerOneIsRefusedUnchanged) {
  test::ProgramFolder folder;
  const std::string path = folder.DbPath();
  {
    Database db(path, folder.kKey);
    EXPECT_EQ(LocalFileShape(db), kLocalFileShape) << "a new file is made at the current shape";
  }
  const std::string before = test::ReadFile(path);
  {
    Database db(path, folder.kKey);
    UpgradeLocalFile(db);
  }
  EXPECT_EQ(test::ReadFile(path), before) << "nothing to do, nothing written";

  {
    Database db(path, folder.kKey);
    db.Execute("PRAGMA user_version = " + std::to_string(kLocalFileShape + 1));
  }
  const std::string newer = test::ReadFile(path);
  Database db(path, folder.kKey);
  try {
    UpgradeLocalFile(db);
    ADD_FAILURE() << "a newer file was taken";
  } catch (const DatabaseError& error) {
    EXPECT_EQ(std::string(error.what()),
              "The database file was made by a newer version of TesselHB (shape " +
                  std::to_string(kLocalFileShape + 1) + "); this version reads files up to shape " +
                  std::to_string(kLocalFileShape) +
                  ". Install the newer version; the file was not changed.");
  }
  EXPECT_EQ(test::ReadFile(path), newer);
}

}  // namespace
}  // namespace tessel
