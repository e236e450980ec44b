/*
 * Runs the start-up of the data module against real database files in a temporary folder. A test
 * makes the database, breaks or fills it, then connects; the outcome shows in the returned flag,
 * the recorded notices, and the option and operator objects that start-up fills. The module holds
 * a lock while it is connected, so a test must let one go before it connects again. Date and
 * number conventions are global to the process, and tests that change them put them back.
 */
#include "store/DataModule.h"
#include "store/PatientAssignments.h"
#include "store/PatientRegister.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <functional>

#include "shell/DateTimeText.h"
#include "shell/LockFile.h"
#include "store/Schema.h"
#include "store/Sqlite.h"
#include "support/Person.h"
#include "support/Scripted.h"
#include "support/TempDir.h"

namespace tessel {
namespace {

// The tests that write no password into APP.INI connect with this key too, so it must equal the
// one the program uses when the settings name none.
constexpr char kKey[] = "Rk4Tq8Wz2Pm";

// A program folder with a data folder, a settings file and, unless told otherwise, a database.
class DataModuleTest : public ::testing::Test {
 protected:
  // Only the folders are made here, not the database, because one test needs the file to be
  // missing.
  DataModuleTest() {
    std::filesystem::create_directories(dir.Path() / "VEXADATA" / "Data");
    paths = ComputeAppPaths(dir.Dir() + "TesselHB", PathStyle::Posix);
  }

  // Spelled out instead of taken from paths, so the tests also pin where the data module looks for
  // its database.
  std::string DbPath() const {
    return (dir.Path() / "VEXADATA" / "Data" / "CHOLdata1.dat").string();
  }

  // Makes the database, then lets the test change it.
  void MakeDatabase(const std::function<void(Database&)>& change = {}) {
    // The last argument lets the file be created; the later opens of an existing file leave it
    // out. The connection ends with this function, so the module never shares the file with it.
    Database db(DbPath(), kKey, true);
    CreateSchema(db);
    if (change) change(db);
  }

  // As start-up does: the settings file first, then the data module.
  std::unique_ptr<TDM> Connect() {
    LoadAppSettings(paths.AppDir, option);
    auto dm = std::make_unique<TDM>(paths, texts, notices, option, op);
    // The module is returned even when this fails, so a test can still look at what was opened
    // before the failure.
    connected = dm->DataModuleCreate();
    return dm;
  }

  // Gives an empty text when nothing was told, since back() on an empty vector is undefined and
  // the tests stream this into failure messages.
  std::string LastMessage() const { return notices.told.empty() ? "" : notices.told.back().text; }

  test::TempDir dir;
  AppPaths paths;
  // Must stay above texts, which is built from it: members are initialized in the order they are
  // declared.
  test::MapTranslator translator;
  test::RecordingNotices notices;
  UserTexts texts{translator};
  TGlobalOption option;
  TOperator op;
  bool connected = false;
};

TEST_F(DataModuleTest, ConnectsAndHoldsTheLockWhileOpen) {
  MakeDatabase();
  {
    // The inner scope destroys the module, which is what releases the lock checked after it.
    auto dm = Connect();
    EXPECT_TRUE(connected) << LastMessage();
    EXPECT_TRUE(notices.told.empty());
    EXPECT_TRUE(dm->qryCheckDataEntry.Active());
    EXPECT_TRUE(DatabaseLockExists(LockFilePath(paths))) << "a second copy must see it";
    for (const char* file : {"CHOL.dbg", "CHOLData1.ldb"}) {
      // The whole permission set is compared, so a file left at 0644 by a usual umask fails
      // although its owner can read and write it.
      EXPECT_EQ(std::filesystem::status(dir.Path() / "VEXADATA" / "Data" / file).permissions(),
                std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
          << file << " is readable by its owner only";
    }
  }
  EXPECT_FALSE(DatabaseLockExists(LockFilePath(paths)));
}

TEST_F(DataModuleTest, AnAuditChangedOtherThanByTheProgramIsSaidAtOpen) {
  MakeDatabase([](Database& db) {
    db.Execute("INSERT INTO Result_Log (fPatientID, fMeterID) VALUES (-1000, ' LP-1')");
    const std::int64_t anna = PatientRegister(db).Add(test::Person("MRN-1", "Anna", "Schmidt"));
    PatientAssignments(db, {"nurse", "desk-1"}).Assign({1}, anna);
    // The trigger is dropped first so that the update reaches the stored entry, as a change made
    // with another tool would.
    db.Execute("DROP TRIGGER Patient_Audit_Kept_UPDATE");
    db.Execute("UPDATE Patient_Audit SET fUser = 'someone'");
  });
  auto dm = Connect();
  EXPECT_TRUE(connected) << "the program still starts: " << LastMessage();
  ASSERT_EQ(notices.told.size(), 1u);
  EXPECT_EQ(notices.told[0].kind, Notice::Kind::Error);
  EXPECT_EQ(notices.told[0].text.rfind("The audit of results' patients was changed", 0), 0u)
      << notices.told[0].text;
  // After the reason comes the number 1, then the path of the database on a line of its own, so
  // the user can tell which file is meant.
  EXPECT_NE(notices.told[0].text.find("follows one removed: 1\r\n" + DbPath()), std::string::npos)
      << notices.told[0].text;
}

TEST_F(DataModuleTest, MissingFileIsReportedTranslatedWithoutConnecting) {
  // Only these two phrases are translated. The sentence about the set-up tool has no entry here
  // and so comes through in English, in the same message.
  translator.texts = {{"Database File", "数据库文件"}, {"Doesn't Exists!", "不存在！"}};
  auto dm = Connect();
  EXPECT_FALSE(connected);
  ASSERT_EQ(notices.told.size(), 1u);
  EXPECT_EQ(notices.told[0].text, "数据库文件 " + DbPath() +
                                      " 不存在！\r\nThe set-up tool creates it: " + paths.AppDir +
                                      "tessel-dbsetup");
  EXPECT_EQ(notices.told[0].kind, Notice::Kind::Error);
  // Opening a path with SQLite can create an empty file there, so the check for the file has to
  // come before the open.
  EXPECT_FALSE(std::filesystem::exists(DbPath())) << "the program never makes the database";
  EXPECT_FALSE(std::filesystem::exists(LockFilePath(paths)));
}

TEST_F(DataModuleTest, FailuresNameTheStepThatFailed) {
  const struct {
    const char* name;
    std::function<void(Database&)> change;
    // The step start-up had reached: 1 for the patient table, 2 for the results, 3 for the history
    // and 4 for the settings. Each case damages one table and leaves those of the earlier steps
    // whole, so the number is exact.
    int step;
    const char* reason;
  } cases[] = {
      {"no patient table", [](Database& db) { db.Execute("DROP TABLE Patient_info"); }, 1,
       "Patient_info"},
      {"no result table", [](Database& db) { db.Execute("DROP TABLE Result_Log"); }, 2,
       "Result_Log"},
      {"result column missing",
       [](Database& db) {
         // A copy, so that erasing a field does not alter the definition the other cases build
         // from.
         TableDef table = ResultLogTable();
         table.fields.erase(table.fields.begin() + 10);  // fCHOL_v
         db.Execute("DROP TABLE Result_Log");
         db.Execute(CreateTableSql(table));
       },
       2, "qryCheckDataEntry: Field 'fCHOL_v' not found"},
      {"result column of another type",
       [](Database& db) {
         TableDef table = ResultLogTable();
         // The column keeps its name and place and changes only its type, so the lookup by name
         // succeeds and the type check is what fails.
         table.fields[10].type = FieldType::Text;
         table.fields[10].size = 20;
         db.Execute("DROP TABLE Result_Log");
         db.Execute(CreateTableSql(table));
       },
       2, "qryCheckDataEntry: Type mismatch for field 'fCHOL_v'"},
      {"no history table", [](Database& db) { db.Execute("DROP TABLE Result_Log_His"); }, 3,
       "Result_Log_His"},
      {"no settings table", [](Database& db) { db.Execute("DROP TABLE System_Info"); }, 4,
       "System_Info"},
  };
  for (const auto& c : cases) {
    // Each case starts from a new file and no notices; a notice left from the case before would
    // break the count of one below. The previous module is already gone, as it lives inside the
    // loop body.
    std::filesystem::remove(DbPath());
    notices.told.clear();
    MakeDatabase(c.change);
    auto dm = Connect();
    EXPECT_FALSE(connected) << c.name;
    ASSERT_EQ(notices.told.size(), 1u) << c.name;
    const std::string& text = notices.told[0].text;
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(text.rfind("Can't Connect To the Database\r\nDataFile : " + DbPath() + "\r\n", 0), 0u)
        << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << c.name << ": " << text;
    // Cuts from the last line break, so the step must be the final line whatever the database's
    // own reason contains.
    EXPECT_EQ(text.substr(text.rfind("\r\n")), "\r\nStep : " + std::to_string(c.step)) << c.name;
    EXPECT_EQ(notices.told[0].kind, Notice::Kind::Error);
  }
}

TEST_F(DataModuleTest, WrongPasswordOrForeignFileFailAtStepZero) {
  MakeDatabase();
  // The database is encrypted with kKey, so another password makes the open itself fail, before
  // step 1.
  test::WriteFile(dir.Path() / "APP.INI", "[DATABASE]\nPassword=not the key\n");
  auto dm = Connect();
  EXPECT_FALSE(connected);
  EXPECT_EQ(LastMessage().substr(LastMessage().rfind("\r\n")), "\r\nStep : 0");
  EXPECT_NE(LastMessage().find("file is encrypted or is not a database"), std::string::npos);
  EXPECT_EQ(LastMessage().find("not the key"), std::string::npos) << "the key is never shown";
  EXPECT_FALSE(std::filesystem::exists(LockFilePath(paths)));

  // Section and key are in lower case here and were not above; both spellings must be read.
  test::WriteFile(dir.Path() / "APP.INI", std::string("[database]\npassword=") + kKey + "\n");
  // The new module is built before the assignment destroys the old one. That works only because
  // the failed one left no lock behind.
  dm = Connect();
  EXPECT_TRUE(connected) << "the key comes from the settings file";
}

TEST_F(DataModuleTest, ALockHeldByAnotherCopyIsSaidAsSuch) {
  MakeDatabase();
  // Taken in this same process and held to the end of the test, so the lock must refuse a second
  // holder even within one process.
  const DatabaseLock other(LockFilePath(paths));
  auto dm = Connect();
  EXPECT_FALSE(connected);
  EXPECT_NE(LastMessage().find(
                "\r\nThe program is being run by another user, please check it!\r\nStep : 0"),
            std::string::npos)
      << LastMessage();
}

TEST_F(DataModuleTest, RowsReadAtStartAndRowsImportedLaterShowOneDecimalSeparator) {
  MakeDatabase([](Database& db) {
    db.Execute(
        "INSERT INTO Result_Log (fPatientID, fCHOL_v, fCHOL_Unit) VALUES (-1000, 5.17, 'mmol/L')");
  });
  // Copied into a string because a later setlocale call may overwrite the text the returned
  // pointer refers to.
  const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  ASSERT_TRUE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) << "./tessel test makes this locale";
  auto dm = Connect();
  // Put back before the second row is written. That row still shows 1,50, so the separator is the
  // one taken at start-up and not the locale of the moment.
  std::setlocale(LC_NUMERIC, previous.c_str());
  ResultSet& results = dm->qryCheckDataEntry;
  results.Append();
  results.SetValue("fCHOL_v", 1.5);
  results.SetValue("fCHOL_Unit", std::string("mmol/L"));
  results.Post();
  EXPECT_EQ(results.Value(0, "fChol_cal"), FieldValue(std::string("5,17mmol/L")));
  EXPECT_EQ(results.Value(1, "fChol_cal"), FieldValue(std::string("1,50mmol/L")));
  // The conventions outlive the fixture, and a decimal comma left here would reach the tests that
  // follow.
  DateTimeConventions() = FormatSettings();
}

TEST_F(DataModuleTest, ToleratesExtraColumnsAndMissingLookupTables) {
  MakeDatabase([](Database& db) {
    db.Execute("DROP TABLE Result_Value_Status");
    db.Execute("DROP TABLE result_Value_Type");
    // An added column is accepted, unlike a missing or retyped one, which stops start-up at step
    // 2.
    db.Execute("ALTER TABLE Result_Log ADD COLUMN fExtra TEXT");
  });
  auto dm = Connect();
  EXPECT_TRUE(connected) << LastMessage();
}

TEST_F(DataModuleTest, ResultQueryIsAStaticSnapshot) {
  MakeDatabase([](Database& db) {
    // These rows get fID 1 and 2. The query selects the one of patient -1000 and passes over the
    // one of patient 0, which still has to reach the history at the end.
    db.Execute("INSERT INTO Result_Log (fPatientID, fMeterID, fDate) VALUES (0, 'zero', NULL)");
    db.Execute("INSERT INTO Result_Log (fPatientID, fMeterID) VALUES (-1000, 'earlier run')");
  });
  auto dm = Connect();
  ResultSet& results = dm->qryCheckDataEntry;
  ASSERT_EQ(results.RecordCount(), 1)
      << "the rows the import writes are selected, after a restart too";
  EXPECT_EQ(AsString(results.Value(0, "FMETERID")), "earlier run");

  // The cancelled row stands between the posted ones, so first and second must end up at indexes 1
  // and 2 with no gap.
  for (const char* meter : {"first", "cancelled", "second"}) {
    results.Append();
    results.SetValue("fPatientID", std::int64_t{1});
    results.SetValue("fMeterID", std::string(meter));
    results.SetValue("fCHOL_v", 5.17);
    // Half a day is noon, so the later comparison covers the time as well as the date.
    results.SetValue("fDate", *TryEncodeDate(2026, 3, 5) + 0.5);
    if (std::string(meter) == "cancelled") {
      results.Cancel();
    } else {
      results.Post();
    }
  }
  EXPECT_EQ(results.RecordCount(), 3) << "posted rows stay although patient 1 does not match";
  EXPECT_EQ(results.PendingCount(), 2);
  // A posted row is held in memory without a number; UpdateBatch writes it and brings back the fID
  // the database gave.
  EXPECT_TRUE(IsNull(results.Value(1, "fID")));
  results.UpdateBatch();
  EXPECT_EQ(results.PendingCount(), 0);
  const auto id1 = std::get<std::int64_t>(results.Value(1, "fID"));
  const auto id2 = std::get<std::int64_t>(results.Value(2, "fID"));
  EXPECT_GT(id1, 2);
  EXPECT_EQ(id2, id1 + 1) << "numbered by the database, ascending";
  EXPECT_EQ(std::get<double>(results.Value(2, "fDate")), *TryEncodeDate(2026, 3, 5) + 0.5);

  results.Requery();
  EXPECT_EQ(results.RecordCount(), 1) << "after a re-query the imported rows are gone from view";

  EXPECT_FALSE(dm->qryCheckDataEntryHis.Active()) << "the history is not read at connection";
  EXPECT_EQ(dm->qryCheckDataEntryHis.ShownCount(), 0);
  dm->ReadHistory();
  const int before = dm->qryCheckDataEntryHis.ShownCount();
  // Moves the whole table and not just the rows in view: four rows are moved here while the query
  // shows one.
  dm->MoveResultsToHistory();
  results.Requery();
  EXPECT_EQ(results.RecordCount(), 0);
  dm->ReadHistory();
  EXPECT_GT(dm->qryCheckDataEntryHis.ShownCount(), before) << "read afresh when asked";
  // The module goes first, so that what follows is read from the file through a new connection and
  // not from its result sets.
  dm.reset();
  Database db(DbPath(), kKey);
  Statement count(db, "SELECT count(*) FROM Result_Log");
  count.Step();
  EXPECT_EQ(count.Integer(0), 0) << "every row was deleted, other patients' too";
  Statement history(db, "SELECT fID, fMeterID FROM Result_Log_His ORDER BY fID");
  std::vector<std::string> kept;
  while (history.Step())
    kept.push_back(std::to_string(history.Integer(0)) + " " + history.Text(1));
  EXPECT_EQ(kept,
            (std::vector<std::string>{"1 zero", "2 earlier run", std::to_string(id1) + " first",
                                      std::to_string(id2) + " second"}))
      << "each row kept in the history with its fID";
}

TEST_F(DataModuleTest, FailedBatchWritesNothingAndKeepsTheRows) {
  MakeDatabase();
  auto dm = Connect();
  ResultSet& results = dm->qryCheckDataEntry;
  for (int i = 0; i < 2; ++i) {
    results.Append();
    results.SetValue("fMeterID", std::string("m"));
    results.Post();
  }
  {
    Database other(DbPath(), kKey);
    // The condition counts the rows already stored: the first insert sees 0 and passes, the second
    // sees 1 and is aborted. The batch thus fails half way, with one row to roll back.
    other.Execute(
        "CREATE TRIGGER refuse BEFORE INSERT ON Result_Log WHEN "
        "(SELECT count(*) FROM Result_Log) >= 1 BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  }
  EXPECT_THROW(results.UpdateBatch(), DatabaseError);
  // Both rows stay pending, the one that had gone in as well, so no measurement is lost to the
  // failure.
  EXPECT_EQ(results.PendingCount(), 2);
  // A separate connection sees only what was committed.
  Database check(DbPath(), kKey);
  Statement count(check, "SELECT count(*) FROM Result_Log");
  count.Step();
  EXPECT_EQ(count.Integer(0), 0) << "the first row of the batch was rolled back too";
}

TEST_F(DataModuleTest, SettingsRowIsReadFromTheFirstRowOnly) {
  MakeDatabase([](Database& db) {
    // CreateSchema leaves a settings row of its own, which would otherwise be the first one read.
    db.Execute("DELETE FROM System_Info");
    db.Execute(
        "INSERT INTO System_Info VALUES ('mg/dL', 0.1, 'COM3', 1, 'lp.dll', 'mmol/L', 240, 120, "
        "70, 9, 'secret')");
    // Differs from the first row in every column, so a value taken from here shows whichever
    // column it is.
    db.Execute("INSERT INTO System_Info VALUES ('x', 9, 'y', 2, 'z', 'w', 1, 1, 1, 1, 'other')");
  });
  auto dm = Connect();
  ASSERT_TRUE(connected) << LastMessage();
  const TMeterSetting& meter = option.MeterSetting;
  EXPECT_EQ(meter.Unit, "mg/dL");
  // Compared with a float literal because 0.1 narrowed to float no longer equals the double 0.1.
  EXPECT_EQ(meter.UnitScale, 0.1f);
  EXPECT_EQ(meter.Com, "COM3");
  EXPECT_EQ(meter.DefaultMeterType, "1") << "a number read as text";
  EXPECT_EQ(meter.DefaultDll, "lp.dll");
  EXPECT_EQ(meter.DefaultUnit, "mmol/L");
  EXPECT_EQ(meter.DefaultHighValue, 240);
  EXPECT_EQ(meter.DefaultLowValue, 120);
  EXPECT_EQ(meter.DefaultHypoValue, 70);
  EXPECT_EQ(op.LastUser, 9);
  EXPECT_EQ(op.AdminPassword, "secret");
}

TEST_F(DataModuleTest, SettingsRowEdgeCases) {
  // No row: nothing is read and start-up goes on.
  MakeDatabase([](Database& db) { db.Execute("DELETE FROM System_Info"); });
  auto dm = Connect();
  EXPECT_TRUE(connected);
  EXPECT_EQ(option.MeterSetting.Unit, "");
  EXPECT_EQ(op.LastUser, 0);
  // Releases the lock and the file before the database is removed and made anew; with the old
  // module alive the next Connect would find the lock held.
  dm.reset();

  // No administrator password column: step 4, the columns before it already read.
  std::filesystem::remove(DbPath());
  MakeDatabase([](Database& db) {
    TableDef table = SystemInfoTable();
    // The administrator password is the last column, so dropping it lets the ten before it be read
    // first.
    table.fields.pop_back();
    db.Execute("DROP TABLE System_Info");
    db.Execute(CreateTableSql(table));
    db.Execute(
        "INSERT INTO System_Info VALUES ('mg/dL', NULL, NULL, NULL, NULL, NULL, NULL, "
        "NULL, NULL, 4)");
  });
  dm = Connect();
  EXPECT_FALSE(connected);
  EXPECT_NE(LastMessage().find("Field 'fAdminPassword' not found\r\nStep : 4"), std::string::npos)
      << LastMessage();
  // Values are stored as they are read, so those before the failure stay in the options although
  // start-up failed.
  EXPECT_EQ(option.MeterSetting.Unit, "mg/dL");
  EXPECT_EQ(option.MeterSetting.UnitScale, 0.0f) << "null reads as 0";
  EXPECT_EQ(op.LastUser, 4);
  dm.reset();

  // A value that cannot be read as a number.
  std::filesystem::remove(DbPath());
  // SQLite keeps a text that is no number even in an integer column, so the bad value is met only
  // when it is read.
  MakeDatabase([](Database& db) { db.Execute("UPDATE System_Info SET fLastUser = 'abc'"); });
  dm = Connect();
  EXPECT_NE(LastMessage().find("'abc' is not a valid integer value\r\nStep : 4"), std::string::npos)
      << LastMessage();
}

TEST_F(DataModuleTest, PostedPatientRowGivesTheOperatorItsTargets) {
  MakeDatabase([](Database& db) {
    db.Execute(
        "INSERT INTO Patient_info (fID, fProviderID, fTarget_lo, fTarget_hi, fTarget_hypo) "
        "VALUES (42, -1000, 70, 180, 55)");
  });
  auto dm = Connect();
  ASSERT_EQ(dm->qryCheckData.RecordCount(), 1);
  // Called directly, without a post: it takes the targets from the row the query stands on. The
  // three values differ, so swapped columns would show.
  dm->qryCheckDataAfterPost();
  EXPECT_EQ(op.PatientId, 42);
  EXPECT_EQ(op.TargetHigh, 180);
  EXPECT_EQ(op.TargetLow, 70);
  EXPECT_EQ(op.TargetHypo, 55);
}

TEST_F(DataModuleTest, DebugLogFailureStillConnects) {
  MakeDatabase();
  // A folder in the log's place makes opening it fail for every user, which removed permissions
  // would not do for root.
  std::filesystem::create_directory(dir.Path() / "VEXADATA" / "Data" / "CHOL.dbg");
  auto dm = Connect();
  EXPECT_FALSE(connected);
  EXPECT_TRUE(dm->qryCheckDataEntry.Active()) << "the connection is still attempted";
  ASSERT_EQ(notices.told.size(), 1u);
  EXPECT_EQ(notices.told[0].text.rfind("Can't open the file ", 0), 0u);
}

TEST_F(DataModuleTest, ConventionsTakeTranslatedNames) {
  translator.texts = {{"PM", "下午"}, {"TWE", "周二"}};
  MakeDatabase();
  auto dm = Connect();
  EXPECT_EQ(DateTimeConventions().timePMString, "下午");
  EXPECT_EQ(DateTimeConventions().timeAMString, "AM");
  // Days count from Sunday as 0, so 2 is Tuesday. Names without a translation keep their English
  // text, as the long name does.
  EXPECT_EQ(DateTimeConventions().shortDayNames[2], "周二");
  EXPECT_EQ(DateTimeConventions().longDayNames[2], "Tuesday");
  DateTimeConventions() = FormatSettings();
}

}  // namespace
}  // namespace tessel
