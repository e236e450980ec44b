#include "store/LocalFile.h"

#include <sstream>
#include <string>

#include "shell/RandomBytes.h"
#include "store/Outbox.h"
#include "store/PatientAuditChain.h"
#include "store/PatientRegister.h"
#include "store/ResultRevisions.h"
#include "store/Schema.h"
#include "store/Sqlite.h"

namespace tessel {

namespace {

void IndexTheHistory(Database& db) {
  CreateHistoryOrderIndex(db);
  CreateHistoryMeterIndex(db);
  // A history row is found by its number when its patient changes, and read from the clinic
  // store's mark on.
  db.Execute("CREATE INDEX IF NOT EXISTS Result_Log_His_fID ON Result_Log_His (fID)");
}

void AddPatientRegister(Database& db) {
  if (HasPatientRegister(db)) return;
  db.Execute("ALTER TABLE Patient_info ADD COLUMN fIdentifier VARCHAR(64)");
  db.Execute("ALTER TABLE Patient_info ADD COLUMN fIdentifierSystem VARCHAR(255)");
  db.Execute("CREATE UNIQUE INDEX Patient_info_fID ON Patient_info (fID)");
  db.Execute("CREATE UNIQUE INDEX Patient_info_Identifier ON Patient_info (fIdentifier)");
  db.Execute("CREATE INDEX Patient_info_Name ON Patient_info (fLastName, fFirstName)");
  db.Execute(
      "CREATE TABLE Result_Patient (fResultID INTEGER PRIMARY KEY, fPatientID INTEGER NOT NULL)");
  db.Execute("CREATE INDEX Result_Patient_fPatientID ON Result_Patient (fPatientID)");
  db.Execute(
      "CREATE TABLE Patient_Audit (fID INTEGER PRIMARY KEY AUTOINCREMENT, fWhen VARCHAR(19) NOT "
      "NULL, fUser VARCHAR(64) NOT NULL, fWorkstation VARCHAR(255) NOT NULL, fFromPatient "
      "INTEGER, fToPatient INTEGER, fRows TEXT NOT NULL)");
}

void AddRowMarks(Database& db) {
  // The file's identity in the clinic store, drawn once: two files of one workstation number
  // their rows alike, and the store tells their rows apart by it.
  db.Execute(
      "CREATE TABLE IF NOT EXISTS Clinic_File (fOne INTEGER PRIMARY KEY CHECK (fOne = 1), "
      "fFileID VARCHAR(32) NOT NULL)");
  Statement identity(db, "INSERT OR IGNORE INTO Clinic_File (fOne, fFileID) VALUES (1, ?)");
  identity.Bind(1, RandomHex(16));
  identity.Step();
  db.Execute(
      "CREATE TABLE IF NOT EXISTS Clinic_Sent (fStore VARCHAR(255) PRIMARY KEY, fLastID INTEGER "
      "NOT NULL, fSentAt VARCHAR(20))");
  db.Execute(
      "CREATE TABLE IF NOT EXISTS Clinic_Refused (fStore VARCHAR(255) NOT NULL, fID INTEGER NOT "
      "NULL, fReason TEXT NOT NULL, PRIMARY KEY (fStore, fID))");
}

void AddPatientMarks(Database& db) {
  Statement logged(db,
                   "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = "
                   "'Clinic_Patient_Log'");
  const bool fresh = !logged.Step();
  db.Execute(
      "CREATE TABLE IF NOT EXISTS Clinic_Patient_Log (fSeq INTEGER PRIMARY KEY AUTOINCREMENT, "
      "fPatientID INTEGER NOT NULL)");
  const std::string toLog =
      " ON Patient_info WHEN NEW.fProviderID = " + std::to_string(kSystemProvider) +
      " BEGIN INSERT INTO Clinic_Patient_Log (fPatientID) VALUES (NEW.fID); END";
  db.Execute("CREATE TRIGGER IF NOT EXISTS Clinic_Patient_Added AFTER INSERT" + toLog);
  db.Execute(
      "CREATE TRIGGER IF NOT EXISTS Clinic_Patient_Changed AFTER UPDATE OF fIdentifier, "
      "fIdentifierSystem, fFirstName, fMiddleName, fLastName, fBirthDate, fGender, fPhone, "
      "fEmail" +
      toLog);
  // The patients added before the log are logged once, so that every patient reaches the store.
  if (fresh) {
    db.Execute(
        "INSERT INTO Clinic_Patient_Log (fPatientID) SELECT fID FROM Patient_info WHERE "
        "fProviderID = " +
        std::to_string(kSystemProvider) + " ORDER BY fID");
  }
  db.Execute(
      "CREATE TABLE IF NOT EXISTS Clinic_Patient_Sent (fStore VARCHAR(255) PRIMARY KEY, "
      "fPatientMark INTEGER NOT NULL DEFAULT 0, fAuditMark INTEGER NOT NULL DEFAULT 0, "
      "fTakeFrom VARCHAR(20) NOT NULL DEFAULT '0')");
  // The store's version of each patient as this workstation last had it, and the changes made
  // here on an older version than the store's, which wait for the user's choice.
  db.Execute(
      "CREATE TABLE IF NOT EXISTS Clinic_Patient_Version (fStore VARCHAR(255) NOT NULL, "
      "fIdentifier VARCHAR(64) NOT NULL, fVersion INTEGER NOT NULL, PRIMARY KEY (fStore, "
      "fIdentifier))");
  db.Execute(
      "CREATE TABLE IF NOT EXISTS Clinic_Patient_Conflict (fStore VARCHAR(255) NOT NULL, "
      "fIdentifier VARCHAR(64) NOT NULL, fVersion INTEGER NOT NULL, fTheirs TEXT NOT NULL, "
      "PRIMARY KEY (fStore, fIdentifier))");
}

// The clinic store's marks and refusals move into the one outbox, where every destination keeps
// its own.
void OneOutbox(Database& db) {
  db.Execute(
      "CREATE TABLE IF NOT EXISTS Outbox_Mark (fDestination VARCHAR(255) NOT NULL, fKind "
      "VARCHAR(32) NOT NULL, "
      "fMark INTEGER NOT NULL, fAt VARCHAR(20), PRIMARY KEY (fDestination, fKind))");
  db.Execute(
      "CREATE TABLE IF NOT EXISTS Outbox_Refused (fDestination VARCHAR(255) NOT NULL, fKind "
      "VARCHAR(32) NOT "
      "NULL, fID INTEGER NOT NULL, fReason TEXT NOT NULL, PRIMARY KEY (fDestination, fKind, fID))");
  const auto move = [&](OutboxKind kind, const char* sql) {
    Statement moved(db, sql);
    moved.Bind(1, OutboxKindName(kind));
    moved.Step();
  };
  move(OutboxKind::ClinicRows,
       "INSERT OR IGNORE INTO Outbox_Mark SELECT fStore, ?1, fLastID, fSentAt FROM Clinic_Sent");
  move(OutboxKind::ClinicRows,
       "INSERT OR IGNORE INTO Outbox_Refused SELECT fStore, ?1, fID, fReason FROM Clinic_Refused");
  move(OutboxKind::ClinicPatients,
       "INSERT OR IGNORE INTO Outbox_Mark SELECT fStore, ?1, fPatientMark, NULL FROM "
       "Clinic_Patient_Sent");
  move(OutboxKind::ClinicAssignments,
       "INSERT OR IGNORE INTO Outbox_Mark SELECT fStore, ?1, fAuditMark, NULL FROM "
       "Clinic_Patient_Sent");
  move(OutboxKind::ClinicTakeFrom,
       "INSERT OR IGNORE INTO Outbox_Mark SELECT fStore, ?1, CAST(fTakeFrom AS INTEGER), NULL FROM "
       "Clinic_Patient_Sent");
  for (const char* table : {"Clinic_Sent", "Clinic_Refused", "Clinic_Patient_Sent"})
    db.Execute(std::string("DROP TABLE ") + table);
}

// Every change of a result's patient, as revisions a receiver of results is sent in order; those
// the audit kept before are the first, in the audit's order.
void AddResultRevisions(Database& db) {
  // When each item was acknowledged, for the items a window shows one by one; and the refused
  // items a user set aside for good, who and when.
  db.Execute(
      "CREATE TABLE IF NOT EXISTS Outbox_Delivered (fDestination VARCHAR(255) NOT NULL, fKind "
      "VARCHAR(32) NOT NULL, fID INTEGER NOT NULL, fAt VARCHAR(19) NOT NULL, PRIMARY KEY "
      "(fDestination, fKind, fID))");
  db.Execute(
      "CREATE TABLE IF NOT EXISTS Outbox_Dismissed (fDestination VARCHAR(255) NOT NULL, fKind "
      "VARCHAR(32) NOT NULL, fID INTEGER NOT NULL, fReason TEXT NOT NULL, fWhen VARCHAR(19) NOT "
      "NULL, fUser VARCHAR(64) NOT NULL, fWorkstation VARCHAR(255) NOT NULL, PRIMARY KEY "
      "(fDestination, fKind, fID))");
  Statement made(db,
                 "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'Result_Revision'");
  if (made.Step()) return;
  db.Execute(
      "CREATE TABLE Result_Revision (fSeq INTEGER PRIMARY KEY AUTOINCREMENT, fResultID INTEGER "
      "NOT NULL, fRevision INTEGER NOT NULL, fPatientID INTEGER NOT NULL, fStatus CHAR(1) NOT "
      "NULL CHECK (fStatus IN ('F', 'W')), fWhen VARCHAR(19) NOT NULL)");
  db.Execute("CREATE UNIQUE INDEX Result_Revision_Row ON Result_Revision (fResultID, fRevision)");
  ResultRevisions revisions(db);
  Statement audit(db,
                  "SELECT fFromPatient, fToPatient, fRows, fWhen FROM Patient_Audit ORDER BY fID");
  while (audit.Step()) {
    std::istringstream rows(audit.Text(2));
    const std::string when = audit.Text(3);
    for (std::int64_t row = 0; rows >> row;) {
      if (!audit.IsNull(0))
        revisions.Append(row, audit.Integer(0), ResultRevision::Status::WrongPatient, when);
      if (!audit.IsNull(1))
        revisions.Append(row, audit.Integer(1), ResultRevision::Status::Final, when);
    }
  }
}

// The patients the register took from the EHR, which are changed there and read again, not here.
void AddPatientSources(Database& db) {
  db.Execute(
      "CREATE TABLE IF NOT EXISTS Patient_Source (fPatientID INTEGER PRIMARY KEY, fSource "
      "VARCHAR(16) NOT NULL, fRead VARCHAR(19) NOT NULL)");
}

// Step n makes shape n from shape n - 1.
constexpr void (*kSteps[kLocalFileShape])(Database&) = {
    IndexTheHistory, AddPatientRegister, ChainPatientAudit,  AddRowMarks,
    AddPatientMarks, OneOutbox,          AddResultRevisions, AddPatientSources};

}  // namespace

int LocalFileShape(Database& db) {
  Statement shape(db, "PRAGMA user_version");
  shape.Step();
  return static_cast<int>(shape.Integer(0));
}

void UpgradeLocalFile(Database& db) {
  const int shape = LocalFileShape(db);
  if (shape == kLocalFileShape) return;
  if (shape > kLocalFileShape) {
    throw DatabaseError("The database file was made by a newer version of TesselHB (shape " +
                        std::to_string(shape) + "); this version reads files up to shape " +
                        std::to_string(kLocalFileShape) +
                        ". Install the newer version; the file was not changed.");
  }
  Transaction transaction(db);
  // Another copy may have upgraded it meanwhile.
  for (int step = LocalFileShape(db); step < kLocalFileShape; ++step)
    kSteps[step](db);
  db.Execute("PRAGMA user_version = " + std::to_string(kLocalFileShape));
  transaction.Commit();
}

}  // namespace tessel
