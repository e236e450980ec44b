#include "store/DataModule.h"

#include <clocale>
#include <exception>
#include <filesystem>
#include <set>
#include <stdexcept>

#include "shell/CaseInsensitivePath.h"
#include "shell/DateTimeText.h"
#include "shell/LockFile.h"
#include "shell/Notice.h"
#include "shell/Translation.h"
#include "store/ConnectionString.h"
#include "store/LocalFile.h"
#include "store/PatientAuditChain.h"
#include "store/PatientRegister.h"
#include "store/Schema.h"
#include "store/Sqlite.h"

namespace tessel {

namespace {

// Statements are sent as their lines, each followed by CR LF.
std::string Lines(std::initializer_list<std::string> lines) {
  std::string sql;
  for (const auto& line : lines)
    sql += line + "\r\n";
  return sql;
}

// The rows of the imported patient, within the date range when it is used. The unused range is
// tested first: then no row is read from the table to count the rows, the patient's index is
// enough.
std::string ResultFilter() {
  return Lines({"(FPatientID= :PatientID )", "AND ", "(", " (:UseDateRange = 0)", "  OR ",
                "  ( (FDate >=:StartDate ) ", "     AND ", "     (FDate <=:EndDate)   )", " ) "});
}

template <typename Query>
void SetResultParameters(Query& query) {
  // The patient the import writes, so that a restart shows the last download again.
  query.SetParameter("PatientID", FieldType::Integer, kSystemProvider);
  query.SetParameter("StartDate", FieldType::DateTime, *TryEncodeDate(1900, 1, 1));
  query.SetParameter("EndDate", FieldType::DateTime, *TryEncodeDate(2100, 1, 1));
  // Declared as the text "0"; bound as a number because this engine does not convert a bound text
  // to compare it with the number 0, and the date range is meant to stay unused.
  query.SetParameter("UseDateRange", FieldType::Integer, std::int64_t{0});
}

}  // namespace

TDM::TDM(const AppPaths& paths, const UserTexts& texts, NoticeSink& notices, TGlobalOption& option,
         TOperator& op)
    : qryCheckData("qryCheckData", PatientInfoTable(),
                   Lines({"SELECT * from Patient_info Where FProviderID=:ProviderID"})),
      qryCheckDataEntry("qryCheckDataEntry", ResultLogTable(),
                        Lines({"Select * from Result_Log Where "}) + ResultFilter()),
      qryCheckDataEntryHis("qryCheckDataEntryHis", ResultLogHisTable(), ResultFilter(),
                           PageOrder::NewestMeasuredFirst),
      qryCheckDataEntryPages("qryCheckDataEntry", ResultLogTable(), ResultFilter(),
                             PageOrder::AsWritten),
      paths_(paths),
      texts_(texts),
      notices_(notices),
      option_(option),
      operator_(op),
      debugLog_(texts, notices),
      display_(qryCheckDataEntry.Layout()),
      historyDisplay_(qryCheckDataEntryHis.Layout()),
      pagesDisplay_(qryCheckDataEntryPages.Layout()) {
  SetResultParameters(qryCheckDataEntry);
  SetResultParameters(qryCheckDataEntryHis);
  SetResultParameters(qryCheckDataEntryPages);
  qryCheckDataEntry.SetCalculatedFields(
      ResultCalculatedFields(),
      [this](const std::vector<FieldValue>& stored, std::vector<FieldValue>& texts) {
        qryCheckDataEntryCalcFields(stored, texts);
      });
  // The history shows its rows with the texts the result grid showed for them.
  qryCheckDataEntryHis.Layout().SetCalculatedFields(
      ResultCalculatedFields(),
      [this](const std::vector<FieldValue>& stored, std::vector<FieldValue>& texts) {
        Calculate(historyDisplay_, stored, texts);
      });
  qryCheckDataEntryPages.Layout().SetCalculatedFields(
      ResultCalculatedFields(),
      [this](const std::vector<FieldValue>& stored, std::vector<FieldValue>& texts) {
        Calculate(pagesDisplay_, stored, texts);
      });
  qryCheckDataEntry.SetBlankDisplayFields(BlankDisplayFields());
  qryCheckDataEntryHis.Layout().SetBlankDisplayFields(BlankDisplayFields());
  qryCheckDataEntryPages.Layout().SetBlankDisplayFields(BlankDisplayFields());
}

void TDM::qryCheckDataEntryCalcFields(const std::vector<FieldValue>& stored,
                                      std::vector<FieldValue>& texts) const {
  Calculate(display_, stored, texts);
}

void TDM::Calculate(const ResultDisplay& display, const std::vector<FieldValue>& stored,
                    std::vector<FieldValue>& texts) const {
  display.Compute(stored, texts, DateTimeConventions().decimalSeparator);
  // The row's number is the first stored field; a row being appended has none yet, nor a patient.
  if (const auto* number = std::get_if<std::int64_t>(&stored.front())) {
    const std::size_t patient = DisplayFields().size();
    patients_.Fill(*number, texts, patient);
    deliveries_.Fill(*number, !IsNull(texts[patient]), texts, patient + PatientFields().size(),
                     texts_);
  }
}

void TDM::ShowDeliveries(std::vector<std::string> destinations) {
  deliveryDestinations_ = std::move(destinations);
  deliveries_.Attach(db_.get(), deliveryDestinations_);
}

void TDM::DeliveriesChanged() {
  deliveries_.Forget();
  if (qryCheckDataEntry.Active()) qryCheckDataEntry.Recalculate();
  if (qryCheckDataEntryHis.Active()) qryCheckDataEntryHis.Recalculate();
  if (qryCheckDataEntryPages.Active()) qryCheckDataEntryPages.Recalculate();
}

void TDM::SetPatientFilter(std::optional<std::int64_t> patient) {
  // The same filter again keeps the history as it was read: counting a long one takes a while.
  if (patient == patientFilter_) return;
  patientFilter_ = patient;
  const std::string condition =
      patient ? "fID IN (SELECT fResultID FROM Result_Patient WHERE fPatientID = :Patient)" : "";
  for (PagedRows* rows : {&qryCheckDataEntryHis, &qryCheckDataEntryPages}) {
    rows->SetCondition(condition);
    if (patient) rows->SetParameter("Patient", FieldType::Integer, *patient);
  }
  historyCurrent_ = false;
}

void TDM::PatientsChanged() {
  patients_.Forget();
  deliveries_.Forget();
  if (qryCheckDataEntry.Active()) qryCheckDataEntry.Recalculate();
  if (qryCheckDataEntryHis.Active()) qryCheckDataEntryHis.Recalculate();
  if (qryCheckDataEntryPages.Active()) qryCheckDataEntryPages.Recalculate();
}

TDM::~TDM() {
  DataModuleDestroy();
}

bool TDM::DataModuleCreate(Access access) {
  bool ok = debugLog_.DebugLogOpen(DebugLogPath(paths_.DataRoot));
  // The conventions first: rows read at connection show the same decimal separator as rows
  // imported later.
  SetDateTimeFormats();
  // ConnectDatabase stands first in the condition so that it runs even when the log could not be
  // opened; the result is still false then.
  ok = ConnectDatabase(paths_.DatabaseFile(), access) && ok;
  return ok;
}

void TDM::DataModuleDestroy() {
  Disconnect();
  debugLog_.DebugLogClose();
}

void TDM::Disconnect() {
  qryCheckData.Close();
  qryCheckDataEntry.Close();
  qryCheckDataEntryHis.Close();
  qryCheckDataEntryPages.Close();
  patients_.Attach(nullptr);
  deliveries_.Attach(nullptr, {});
  db_.reset();
  lock_.reset();
}

bool TDM::ConnectDatabase(const std::string& path, Access access) {
  if (!std::filesystem::exists(path)) {
    notices_.Tell(Notice::Error(texts_.LangText("Database File") + " " + path + " " +
                                texts_.LangText("Doesn't Exists!") + "\r\n" +
                                texts_.LangText("The set-up tool creates it:") + " " +
                                paths_.AppDir + "tessel-dbsetup"));
    return false;
  }
  Disconnect();
  const std::string connection = BuildConnectionString(path, option_.DatabasePassword);
  int step = 0;
  try {
    const auto target = ParseConnectionString(connection);
    if (!target) throw DatabaseError("The connection string is not valid");
    // The lock file lies beside the database file, under the name other copies look for.
    if (access == Access::Exclusive) {
      lock_ = std::make_unique<DatabaseLock>(ResolveCaseInsensitive(
          std::filesystem::path(target->path).parent_path().string(), {"CHOLData1.ldb"}));
    }
    db_ = std::make_unique<Database>(target->path, target->password);
    step = 1;
    // A file of an earlier shape is brought to this one, and the audit's rules are kept; a reader
    // beside the program only reads.
    if (access == Access::Exclusive) {
      UpgradeLocalFile(*db_);
      KeepPatientAudit(*db_);
      if (const auto broken = CheckPatientAudit(*db_)) {
        notices_.Tell(Notice::Error(texts_.LangText(broken->English()) + " " +
                                    std::to_string(broken->entry) + "\r\n" + target->path));
      }
    }
    patients_.Attach(db_.get());
    deliveries_.Attach(db_.get(), deliveryDestinations_);
    qryCheckData.SetParameter("ProviderID", FieldType::Integer, kSystemProvider);
    qryCheckData.Open(*db_);
    step = 2;
    if (access == Access::Exclusive) {
      qryCheckDataEntry.Open(*db_);
    } else {
      CheckTable(*db_, qryCheckDataEntry.Name(), ResultLogTable());
    }
    step = 3;
    // The history only grows; it is read when the History page is shown, not at every start.
    CheckTable(*db_, qryCheckDataEntryHis.Name(), ResultLogHisTable());
    step = 4;
    LoadSystemInfo(*db_, option_.MeterSetting, operator_);
    step = 5;
  } catch (const std::exception& error) {
    if (!db_) lock_.reset();
    notices_.Tell(Notice::Error("Can't Connect To the Database\r\nDataFile : " + path + "\r\n" +
                                error.what() + "\r\nStep : " + std::to_string(step)));
    return false;
  }
  return true;
}

Database& TDM::Connection() const {
  if (!db_) throw std::logic_error("the database is not open");
  // The reference handed out below is good only until the next Disconnect, which ConnectDatabase
  // also calls before it opens a file.
  return *db_;
}

void TDM::SetDateTimeFormats() {
  FormatSettings& settings = DateTimeConventions();
  settings.dateSeparator = '/';
  settings.longDateFormat = "mm/dd/yyyy";
  settings.shortDateFormat = "mm/dd/yyyy";
  settings.timeSeparator = ':';
  settings.longTimeFormat = "hh:nn:ss";
  settings.timeAMString = texts_.LangText("AM");
  settings.timePMString = texts_.LangText("PM");
  // Follows the C locale in force at this moment, so the program's locale has to be set before
  // this runs. Only the first byte of the separator is used.
  settings.decimalSeparator = *std::localeconv()->decimal_point;
  const char* longNames[] = {USER_TEXT("Sunday"),    USER_TEXT("Monday"),   USER_TEXT("Tuesday"),
                             USER_TEXT("Wednesday"), USER_TEXT("Thursday"), USER_TEXT("Friday"),
                             USER_TEXT("Saturday")};
  const char* shortNames[] = {USER_TEXT("SUN"), USER_TEXT("MON"), USER_TEXT("TWE"),
                              USER_TEXT("WED"), USER_TEXT("THU"), USER_TEXT("FRI"),
                              USER_TEXT("SAT")};
  for (std::size_t day = 0; day < 7; ++day) {
    // The translated names are stored, not looked up at each use: after a change of language this
    // method has to run again.
    settings.longDayNames[day] = texts_.LangText(longNames[day]);
    settings.shortDayNames[day] = texts_.LangText(shortNames[day]);
  }
}

void TDM::qryCheckDataAfterPost() {
  ReadPatientTargets(qryCheckData, operator_);
}

void TDM::ReadHistory() {
  if (!db_)
    throw DatabaseError("qryCheckDataEntryHis: Cannot perform this operation on a closed database");
  // Counting a long history takes a while: only rows put aside since make it worth doing again.
  if (historyCurrent_ && qryCheckDataEntryHis.Active()) return;
  qryCheckDataEntryHis.Open(*db_);
  // Set only once Open has returned, so that a failed read after MoveResultsToHistory is tried
  // again at the next call.
  historyCurrent_ = true;
}

void TDM::ReadResultPages() {
  if (!db_)
    throw DatabaseError("qryCheckDataEntry: Cannot perform this operation on a closed database");
  // Unlike the history, this is opened anew at each call, with no flag to spare the work.
  qryCheckDataEntryPages.Open(*db_);
}

std::uint64_t TDM::CommitCount() const {
  // Gives 0 without a database instead of throwing as Connection does, so 0 does not tell a closed
  // database from one without commits.
  return db_ ? db_->CommitCount() : 0;
}

void TDM::MoveResultsToHistory() {
  if (!db_) throw DatabaseError("qryUpdate: Cannot perform this operation on a closed database");
  // Cleared before anything is moved: if the move fails, the cost is one needless read of the
  // history, whereas clearing it too late could leave moved rows out of sight.
  historyCurrent_ = false;
  try {
    // Copy and delete belong in one transaction. Apart, a stop between them would leave the rows
    // in both tables, and the next move would copy them again.
    Transaction transaction(*db_);
    const std::string columns = HistoryColumns();
    // The shared column list carries fID along, so rows keep their numbers. ClinicOutbox depends
    // on that: its mark counts by fID across both tables, and a renumbered row could be sent twice
    // or passed over.
    db_->Execute("INSERT INTO Result_Log_His (" + columns + ") SELECT " + columns +
                 " FROM Result_Log");
    db_->Execute("Delete From result_Log");
    transaction.Commit();
  } catch (const DatabaseError& error) {
    // Puts the query's name before the message and keeps the error code, so callers can still tell
    // the causes apart.
    throw DatabaseError(std::string("qryUpdate: ") + error.what(), error.Code());
  }
}

}  // namespace tessel
