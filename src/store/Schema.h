#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/FieldValue.h"

namespace tessel {

class Database;

// The system's own provider: the patient query selects its patients (fProviderID), and the import
// writes it into every result row (fPatientID), where the result query selects it.
inline constexpr std::int64_t kSystemProvider = -1000;

struct TableDef {
  std::string name;
  std::vector<FieldDef> fields;
};

// The tables as the program's queries declare them, fields in the queries' order.
const TableDef& ResultLogTable();
const TableDef& ResultLogHisTable();
const TableDef& PatientInfoTable();
const TableDef& SystemInfoTable();
const TableDef& ValueStatusTable();
const TableDef& ValueTypeTable();

// The history's columns, separated by commas: all of them are the result table's too, so rows move
// between the two by them, the row's number fID first.
std::string HistoryColumns();

// Throws DatabaseError when the table is missing or lacks one of the fields (or has it with a type
// that cannot hold it); further columns are allowed.
void CheckTable(Database& db, const std::string& queryName, const TableDef& table);

// "CREATE TABLE name (field type, ...)" for a table as declared.
std::string CreateTableSql(const TableDef& table);

// Writes every table, an index of the results by patient, the history's order index, one row
// of settings without an administrator password, and the patient register, into an empty
// database.
void CreateSchema(Database& db);

// The index that serves the history newest first for a patient, made when missing
// (UpgradeLocalFile: on a long history, this takes seconds). Throws DatabaseError.
void CreateHistoryOrderIndex(Database& db);

// The index that serves one meter's results in time order in the history, made when missing
// (UpgradeLocalFile). The result table holds one download's rows and is read whole; an index there
// would slow every import. Throws DatabaseError.
void CreateHistoryMeterIndex(Database& db);

}  // namespace tessel
