#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "shell/AppPaths.h"
#include "shell/DebugLog.h"
#include "shell/Settings.h"
#include "shell/UserTextMarks.h"
#include "store/DeliveryDirectory.h"
#include "store/DisplayTexts.h"
#include "store/PagedRows.h"
#include "store/PatientFields.h"
#include "store/ResultSet.h"
#include "store/SystemInfo.h"

namespace tessel {

class Database;
class DatabaseLock;
class NoticeSink;
class UserTexts;

// The data module: the debug log, the connection to the encrypted database, the queries on it and
// the date and time conventions. One per program, on the GUI thread.
class TDM {
  TESSEL_USER_TEXTS(TesselHB)

 public:
  // Failures are told to notices.
  TDM(const AppPaths& paths, const UserTexts& texts, NoticeSink& notices, TGlobalOption& option,
      TOperator& op);
  ~TDM();
  TDM(const TDM&) = delete;
  TDM& operator=(const TDM&) = delete;

  // How the database is shared with other processes.
  enum class Access {
    Exclusive,  // the program's: the lock file is held, and another copy is refused
    Reading,    // a reader's beside a running program, which writes only what it must; the
                // result query is checked, not read: ReadResultPages reads it a page at a time
  };

  // Opens the debug log and the database and fixes the date and time conventions. False when the
  // program must end (the user has been told why); everything is still attempted.
  bool DataModuleCreate(Access access = Access::Exclusive);
  // Closes the database and the debug log.
  void DataModuleDestroy();

  // Connects to the database file at path and opens the queries. On failure tells the error, with
  // the step that failed, and returns false.
  bool ConnectDatabase(const std::string& path, Access access = Access::Exclusive);
  // The open connection, for reading beside the queries. Throws std::logic_error when none is.
  Database& Connection() const;
  void SetDateTimeFormats();
  // After a patient row is posted: its targets go to the operator.
  void qryCheckDataAfterPost();
  // The display texts of a result row, in the user's decimal separator.
  void qryCheckDataEntryCalcFields(const std::vector<FieldValue>& stored,
                                   std::vector<FieldValue>& texts) const;

  // Opens the history, or again when rows were put aside since: it is not read at connection,
  // only when it is to be shown, and no other program writes it while this one holds the
  // database. Throws DatabaseError naming the query.
  void ReadHistory();
  // Opens the result table a page at a time, for an export that must not hold it whole. Throws
  // DatabaseError naming the query.
  void ReadResultPages();
  // Transactions committed since the connection was made.
  std::uint64_t CommitCount() const;

  // After a row's patient or a patient changed: the rows' patient fields are read again.
  void PatientsChanged();
  // The rows tell, in their Delivery field, how they stand with the EHR's destinations (the
  // outbox's names of them), from their next reading; none for none.
  void ShowDeliveries(std::vector<std::string> destinations);
  // After something was delivered or refused: the rows' Delivery fields are read again.
  void DeliveriesChanged();
  // Whether any row of the file has a patient. Throws DatabaseError.
  bool HasAssignedRows() const { return patients_.AnyRow(); }
  // The history and the result pages hold, from their next reading, the rows of the patient
  // (Patient_info.fID) only; every row for nullopt.
  void SetPatientFilter(std::optional<std::int64_t> patient);

  // Empties the result table, copying its rows into the history first, in one transaction:
  // nothing a meter sent is destroyed. The result query is not re-queried here. Throws
  // DatabaseError naming the statement's query.
  void MoveResultsToHistory();

  DebugLog& Log() { return debugLog_; }

  ResultSet qryCheckData;            // patients of the system's provider (kSystemProvider)
  ResultSet qryCheckDataEntry;       // results: appended rows are written as one batch
  PagedRows qryCheckDataEntryHis;    // history, newest first, read where looked at, with the
                                     // result query's display texts; closed until ReadHistory
  PagedRows qryCheckDataEntryPages;  // the results as written, read a page at a time, with
                                     // their display texts; closed until ReadResultPages

 private:
  void Disconnect();
  // A row's calculated fields: its display texts and its patient's fields.
  void Calculate(const ResultDisplay& display, const std::vector<FieldValue>& stored,
                 std::vector<FieldValue>& texts) const;

  const AppPaths& paths_;
  const UserTexts& texts_;
  NoticeSink& notices_;
  TGlobalOption& option_;
  TOperator& operator_;
  DebugLog debugLog_;
  ResultDisplay display_;         // after the result query, whose columns it finds
  ResultDisplay historyDisplay_;  // and the history's
  ResultDisplay pagesDisplay_;    // and the result pages'.
  PatientDirectory patients_;     // the rows' patients, for their patient fields
  DeliveryDirectory deliveries_;  // how the rows stand with the EHR
  std::vector<std::string> deliveryDestinations_;
  std::unique_ptr<DatabaseLock> lock_;
  std::unique_ptr<Database> db_;
  bool historyCurrent_ = false;  // the history was opened after the last rows were put aside
  std::optional<std::int64_t> patientFilter_;  // whose rows the history and result pages hold
};

}  // namespace tessel
