/*
 * Declares the database's tables once, as lists of typed fields, and uses those lists both to
 * create a new file and to check an existing one. The two result tables are assembled from the
 * analyte list, so a change in that list alters their columns, while the other tables are written
 * out by hand. CreateSchema turns each definition into SQL through CreateTableSql and SqlType;
 * CheckTable goes the other way and compares a definition with what the database reports, through
 * Compatible. The two type switches must therefore agree: each type SqlType writes has to pass
 * Compatible for the same field type.
 */
#include "store/Schema.h"

#include <algorithm>
#include <string_view>

#include "shell/Analytes.h"
#include "shell/AsciiText.h"
#include "store/LocalFile.h"
#include "store/PatientRegister.h"
#include "store/Sqlite.h"

namespace tessel {

namespace {

using enum FieldType;

FieldDef TextField(std::string name, int size) {
  return {std::move(name), FieldType::Text, size};
}

// The suffix decides the type: "_v" is the number and the others are text, 5 wide for "_Flag" and
// 20 for "_s" and "_Unit".
FieldDef AnalyteField(const Analyte& analyte, std::string_view suffix) {
  const std::string name = Column(analyte, suffix);
  if (suffix == "_v") return {name, Float};
  return TextField(name, suffix == "_Flag" ? 5 : 20);
}

// The columns that end both result tables: the scores' and the meter's texts of date and time.
void AddTail(std::vector<FieldDef>& fields) {
  for (const Analyte& analyte : kAnalytes) {
    // Analytes with a display text already got their columns, these two included, from the table's
    // own loops; adding them again would declare a column twice and CREATE TABLE would fail.
    if (HasDisplay(analyte)) continue;
    fields.push_back(AnalyteField(analyte, "_s"));
    fields.push_back(AnalyteField(analyte, "_v"));
  }
  fields.push_back(TextField("fDate_String", 30));
  fields.push_back(TextField("fTime_String", 20));
}

// Both result tables share this head and differ only in the type of fID: Result_Log has the
// database number its rows, while the history takes a plain integer and so can hold the number a
// row already has.
std::vector<FieldDef> ResultHead(FieldType idType) {
  return {{"fID", idType},
          {"fProviderID", Integer},
          {"fPatientID", Integer},
          {"fMeterType", Integer},
          TextField("fDateTime_String", 30),
          {"fDateTime", DateTime},
          {"fDate", DateTime},
          {"fTime", DateTime},
          TextField("fMeterID", 20)};
}

std::string SqlType(const FieldDef& field) {
  switch (field.type) {
    case AutoInc:
      // With AUTOINCREMENT, SQLite does not give the number of a deleted row to a later one.
      return "INTEGER PRIMARY KEY AUTOINCREMENT";
    case Integer:
      return "INTEGER";
    case SmallInt:
      return "SMALLINT";
    case Float:
      return "FLOAT";
    case DateTime:
      return "DATETIME";
    case FieldType::Text:
      // A field of size 30 becomes VARCHAR(30). SQLite keeps the width as part of the declaration
      // only and does not cut longer text to it.
      return "VARCHAR(" + std::to_string(field.size) + ")";
  }
  return "";
}

// Finds the words anywhere in the text, so "BIGINT" matches "INT". The words must be given in
// capitals, as the text is.
bool Contains(const std::string& upper, std::initializer_list<const char*> words) {
  return std::any_of(words.begin(), words.end(),
                     [&](const char* word) { return upper.find(word) != std::string::npos; });
}

// Judges a column by fragments of its declared type, in any case: "varchar(20)" holds text because
// it contains "CHAR". Widths are not compared, and a column declared without a type fits no field.
bool Compatible(const FieldDef& field, const std::string& declared, bool primaryKey) {
  const std::string upper = UpperAscii(declared);
  switch (field.type) {
    case AutoInc:
      return primaryKey && upper == "INTEGER";  // only such a column is numbered by the database
    case Integer:
    case SmallInt:
      return Contains(upper, {"INT"});
    case Float:
      return Contains(upper, {"REAL", "FLOA", "DOUB", "NUM", "DEC"});
    case DateTime:
      return Contains(upper, {"DATE", "TIME"});
    case FieldType::Text:
      return Contains(upper, {"CHAR", "TEXT", "CLOB"});
  }
  return false;
}

}  // namespace

// Built at the first call and kept until the program ends, so callers may hold the reference.
const TableDef& ResultLogTable() {
  static const TableDef table = [] {
    TableDef t{"Result_Log", ResultHead(AutoInc)};
    for (const Analyte& analyte : kAnalytes) {
      if (!HasDisplay(analyte)) continue;
      for (const char* suffix : {"_s", "_v", "_Unit", "_Flag"})
        t.fields.push_back(AnalyteField(analyte, suffix));
    }
    t.fields.push_back(TextField("fComment", 40));
    AddTail(t.fields);
    return t;
  }();
  return table;
}

// The history keeps the values first and the units and flags after the comment.
const TableDef& ResultLogHisTable() {
  // Has the same field names as Result_Log in another order, so rows must be copied between the
  // two by named columns, not by position.
  static const TableDef table = [] {
    TableDef t{"Result_Log_His", ResultHead(Integer)};
    for (const Analyte& analyte : kAnalytes) {
      if (!HasDisplay(analyte)) continue;
      for (const char* suffix : {"_s", "_v"})
        t.fields.push_back(AnalyteField(analyte, suffix));
    }
    t.fields.push_back(TextField("fComment", 40));
    // A second pass over the same analytes, so that units and flags follow the comment in the
    // order the values had.
    for (const Analyte& analyte : kAnalytes) {
      if (!HasDisplay(analyte)) continue;
      for (const char* suffix : {"_Unit", "_Flag"})
        t.fields.push_back(AnalyteField(analyte, suffix));
    }
    AddTail(t.fields);
    return t;
  }();
  return table;
}

// Gives "fID, fProviderID, fPatientID, ..." with no comma at either end, ready for both the column
// list of an INSERT and its SELECT.
std::string HistoryColumns() {
  std::string columns;
  for (const FieldDef& field : ResultLogHisTable().fields)
    columns += (columns.empty() ? "" : ", ") + field.name;
  return columns;
}

// Here fID is a plain integer, not a key: the database neither numbers the patients nor refuses a
// repeated number.
const TableDef& PatientInfoTable() {
  static const TableDef table{"Patient_info",
                              {{"fID", Integer},
                               {"fProviderID", Integer},
                               TextField("fFirstName", 30),
                               TextField("fMiddleName", 30),
                               TextField("fLastName", 30),
                               TextField("fFullName", 50),
                               {"fBirthDate", DateTime},
                               {"fGender", SmallInt},
                               TextField("fAddress", 100),
                               TextField("fCity", 50),
                               TextField("fState", 50),
                               TextField("fCountry", 40),
                               TextField("fPhone", 30),
                               TextField("fEmail", 30),
                               {"fTarget_lo", Integer},
                               {"fTarget_hi", Integer},
                               {"fTarget_hypo", Integer},
                               {"fTarget_lo2", Float},
                               {"fTarget_hi2", Float},
                               {"fTarget_hypo2", Float},
                               {"fUnitType", Integer},
                               {"fBf_breakfast", Integer},
                               {"fAf_breakfast", Integer},
                               {"fBf_lunch", Integer},
                               {"fAf_lunch", Integer},
                               {"fBf_dinner", Integer},
                               {"fAf_dinner", Integer},
                               {"fNight", Integer},
                               {"fCreateDate", DateTime},
                               {"fUpdateDate", DateTime},
                               {"fLast_transfer_date", DateTime},
                               TextField("fLast_transfer_meter", 30)}};
  return table;
}

const TableDef& SystemInfoTable() {
  static const TableDef table{"System_Info",
                              {TextField("fUnit", 20),
                               {"fUnitScale", Float},
                               TextField("fCom", 10),
                               {"fDefaultMeterType", Integer},
                               TextField("fDefaultDll", 50),
                               TextField("fDefaultUnit", 20),
                               {"fDefaultHighValue", Integer},
                               {"fDefaultLowValue", Integer},
                               {"fDefaultHypoValue", Integer},
                               {"fLastUser", Integer},
                               TextField("fAdminPassword", 20)}};
  return table;
}

const TableDef& ValueStatusTable() {
  static const TableDef table{"Result_Value_Status",
                              {{"fValueStatus", AutoInc}, TextField("fValueStatusText", 50)}};
  return table;
}

const TableDef& ValueTypeTable() {
  static const TableDef table{"result_Value_Type",
                              {{"fValueType", AutoInc}, TextField("fValueTypeText", 50)}};
  return table;
}

// Stops at the first field that fails, in the definition's order. Column order in the file does
// not matter, and names match without regard to case, as in SQLite itself.
void CheckTable(Database& db, const std::string& queryName, const TableDef& table) {
  struct Column {
    std::string name, type;
    bool primaryKey;
  };
  std::vector<Column> columns;
  // Table names are the program's own constants, never outside input.
  Statement info(db, "PRAGMA table_info(\"" + table.name + "\")");
  // Of each row table_info returns, column 1 is the name, 2 the declared type and 5 the place in
  // the primary key, counted from 1, with 0 for a column outside it.
  while (info.Step())
    columns.push_back({info.Text(1), info.Text(2), info.Integer(5) != 0});
  if (columns.empty()) throw DatabaseError("no such table: " + table.name);

  for (const auto& field : table.fields) {
    const auto column = std::find_if(columns.begin(), columns.end(), [&](const Column& c) {
      return EqualsIgnoreCase(c.name, field.name);
    });
    if (column == columns.end()) {
      throw DatabaseError(queryName + ": Field '" + field.name + "' not found");
    }
    if (!Compatible(field, column->type, column->primaryKey)) {
      throw DatabaseError(queryName + ": Type mismatch for field '" + field.name + "'");
    }
  }
}

// Result_Value_Status, for example, gives "CREATE TABLE Result_Value_Status (fValueStatus INTEGER
// PRIMARY KEY AUTOINCREMENT, fValueStatusText VARCHAR(50))". Names go in unquoted, so they must be
// plain identifiers, and a table that already exists makes the statement fail.
std::string CreateTableSql(const TableDef& table) {
  std::string sql = "CREATE TABLE " + table.name + " (";
  for (std::size_t i = 0; i < table.fields.size(); ++i) {
    sql += (i ? ", " : "") + table.fields[i].name + " " + SqlType(table.fields[i]);
  }
  return sql + ")";
}

void CreateHistoryOrderIndex(Database& db) {
  // The patient comes first because it is matched exactly; within one patient the entries then lie
  // in date order, and SQLite can read them backwards for newest first. Should this fail, the
  // older index below is still in place.
  db.Execute(
      "CREATE INDEX IF NOT EXISTS Result_Log_His_Measured ON Result_Log_His (fPatientID, fDate)");
  // The order by date of transfer it served before is no longer shown.
  db.Execute("DROP INDEX IF EXISTS Result_Log_His_Newest");
}

void CreateHistoryMeterIndex(Database& db) {
  // Meter before date, so that one meter's entries lie together, already in time order.
  db.Execute(
      "CREATE INDEX IF NOT EXISTS Result_Log_His_Meter_Time ON Result_Log_His (fMeterID, fDate)");
}

void CreateSchema(Database& db) {
  // An exception before Commit rolls everything back, so a failure part way leaves no half-made
  // set of tables.
  Transaction transaction(db);
  for (const TableDef* table : {&ResultLogTable(), &ResultLogHisTable(), &PatientInfoTable(),
                                &SystemInfoTable(), &ValueStatusTable(), &ValueTypeTable()}) {
    db.Execute(CreateTableSql(*table));
  }
  // The result query selects by patient: with this index a start-up reads only the rows in view.
  db.Execute("CREATE INDEX Result_Log_fPatientID ON Result_Log (fPatientID)");
  // LoadSystemInfo reads the first row of this table, so a new file needs one to start from.
  db.Execute(
      "INSERT INTO System_Info (fUnit, fUnitScale, fCom, fDefaultMeterType, fDefaultDll, "
      "fDefaultUnit, fDefaultHighValue, fDefaultLowValue, fDefaultHypoValue, fLastUser) "
      "VALUES ('mmol/L', 1, 'COM1', 1, '', 'mmol/L', 0, 0, 0, 0)");
  transaction.Commit();
  // Runs after the commit: if it throws, the tables and the settings row stay in the file.
  UpgradeLocalFile(db);
}

}  // namespace tessel
