/*
 * Gathers what is sent for one revision of a result out of the local database: the stored row, the
 * patient and the observations. SelectedColumns and the loop in ReadResultToDeliver both walk
 * kAnalytes, one building the column list and the other reading it by position, so a change to
 * either needs the same change in the other. A missing row or patient ends the reading with
 * nothing, while an analyte without facts is just left out.
 */
#include "ehr/ResultToDeliver.h"

#include <cmath>

#include "shell/AsciiText.h"
#include "shell/ResultLine.h"
#include "store/FieldValue.h"
#include "store/PatientRegister.h"
#include "store/Sqlite.h"

namespace tessel {

namespace {

// The row's columns that a receiver is told, in this order: the meter, the date and time, then
// each analyte's line, value and (but for a score) flag and unit.
std::string SelectedColumns() {
  // These three are columns 0 to 2, which is why the reader's analytes start at column 3.
  std::string columns = "fMeterID, fDate, fTime_String";
  for (const Analyte& analyte : kAnalytes) {
    columns += ", " + Column(analyte, "_s") + ", " + Column(analyte, "_v");
    if (HasDisplay(analyte))
      columns += ", " + Column(analyte, "_Flag") + ", " + Column(analyte, "_Unit");
  }
  return columns;
}

// A null, an empty text or one that is not a number to its end gives nothing: "5.2" gives 5.2,
// "5.2x" nothing. Other column types are read as a float directly.
std::optional<double> NumberAt(const Statement& row, int column) {
  if (row.IsNull(column) || row.IsText(column)) {
    const std::string text = row.IsNull(column) ? std::string() : row.Text(column);
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0') return std::nullopt;
    return value;
  }
  return row.Float(column);
}

}  // namespace

std::optional<ResultToDeliver> ReadResultToDeliver(Database& local, const ResultRevision& revision,
                                                   const std::string& file) {
  const std::string columns = SelectedColumns();
  // Both halves use the same list because UNION ALL matches columns by position; LIMIT 1 keeps one
  // row should both tables hold the number.
  Statement row(local, "SELECT " + columns + " FROM Result_Log WHERE fID = ?1 UNION ALL SELECT " +
                           columns + " FROM Result_Log_His WHERE fID = ?1 LIMIT 1");
  row.Bind(1, revision.row);
  if (!row.Step()) return std::nullopt;
  std::optional<Patient> patient = PatientRegister(local).ById(revision.patient);
  if (!patient) return std::nullopt;
  ResultToDeliver result;
  result.revision = revision;
  result.file = file;
  result.patient = std::move(*patient);
  result.meterId = std::string(TrimmedAscii(row.IsNull(0) ? std::string() : row.Text(0)));
  TDateTime when = 0;
  // A date that is null or does not parse leaves measured unset, and the result is still returned.
  if (!row.IsNull(1) && DbTextToDateTime(row.TextView(1), when)) result.measured = when;
  result.timeKnown = !row.IsNull(2) && MeterTimeOfDay(row.Text(2)).has_value();
  int column = 3;
  for (const Analyte& analyte : kAnalytes) {
    const std::string line = row.IsNull(column) ? std::string() : row.Text(column);
    const std::optional<double> value = NumberAt(row, column + 1);
    // A score has two columns and the others four. column moves on before the facts are read, so
    // an analyte without facts cannot shift those after it.
    if (!HasDisplay(analyte)) {
      column += 2;
      if (auto facts = ReadScore(analyte, line, value))
        result.observations.push_back({&analyte, std::move(*facts)});
      continue;
    }
    const std::string flag = row.IsNull(column + 2) ? std::string() : row.Text(column + 2);
    const std::string unit = row.IsNull(column + 3) ? std::string() : row.Text(column + 3);
    column += 4;
    if (auto facts = ReadObservation(analyte, line, flag, unit, value))
      result.observations.push_back({&analyte, std::move(*facts)});
  }
  return result;
}

}  // namespace tessel
