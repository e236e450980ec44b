/*
 * Fills the meter settings and the operator from the database. LoadSystemInfo steps a query to its
 * first row and looks each value up by column name, so the order of the table's columns does not
 * matter. ReadPatientTargets works on a patient query already read and fills the operator's fields
 * that LoadSystemInfo leaves alone.
 */
#include "store/SystemInfo.h"

#include <vector>

#include "shell/AsciiText.h"
#include "store/FieldValue.h"
#include "store/ResultSet.h"
#include "store/Sqlite.h"

namespace tessel {

namespace {

// The first row of a statement, with its values found by column name.
class FirstRow {
 public:
  explicit FirstRow(Statement& statement) : statement_(statement) {}

  FieldValue operator[](std::string_view name) const {
    for (int c = 0; c < statement_.ColumnCount(); ++c) {
      if (!EqualsIgnoreCase(statement_.ColumnName(c), name)) continue;
      if (statement_.IsNull(c)) return {};
      if (statement_.IsText(c)) return statement_.Text(c);
      // SQLite converts either way, so a number is read both as real and as integer and kept whole
      // when they agree: 5.0 becomes 5, while 5.5 reads as 5 and stays 5.5.
      const double real = statement_.Float(c);
      const std::int64_t whole = statement_.Integer(c);
      return static_cast<double>(whole) == real ? FieldValue(whole) : FieldValue(real);
    }
    throw DatabaseError("Field '" + std::string(name) + "' not found");
  }

 private:
  // Borrowed: values come from the row the statement stands on, so a further Step changes them.
  Statement& statement_;
};

}  // namespace

void LoadSystemInfo(Database& db, TMeterSetting& meter, TOperator& op) {
  Statement query(db, "Select * from System_Info");
  if (!query.Step()) return;
  const FirstRow row(query);
  meter.Unit = AsString(row["fUnit"]);
  meter.UnitScale = static_cast<float>(AsFloat(row["fUnitScale"]));
  meter.Com = AsString(row["fCom"]);
  meter.DefaultMeterType = AsString(row["fDefaultMeterType"]);
  meter.DefaultDll = AsString(row["fDefaultDll"]);
  meter.DefaultUnit = AsString(row["fDefaultUnit"]);
  meter.DefaultHighValue = AsInteger(row["fDefaultHighValue"]);
  meter.DefaultLowValue = AsInteger(row["fDefaultLowValue"]);
  meter.DefaultHypoValue = AsInteger(row["fDefaultHypoValue"]);
  op.LastUser = AsInteger(row["fLastUser"]);
  op.AdminPassword = AsString(row["fAdminPassword"]);
}

void ReadPatientTargets(const ResultSet& patients, TOperator& op) {
  const int row = patients.RecordCount() - 1;
  op.PatientId = AsInteger(patients.Value(row, "FId"));
  op.TargetHigh = AsInteger(patients.Value(row, "fTarget_hi"));
  op.TargetLow = AsInteger(patients.Value(row, "fTarget_lo"));
  op.TargetHypo = AsInteger(patients.Value(row, "fTarget_hypo"));
}

}  // namespace tessel
