#include "export/CsvExport.h"

#include <algorithm>

#include "export/ExportRows.h"
#include "shell/FdWriter.h"
#include "shell/Utf8.h"
#include "store/GridRows.h"

namespace tessel {

namespace {

constexpr std::string_view kFormulaStarts = "=+-@\t\r";

void WriteRecord(FdWriter& out, const std::vector<std::string>& fields) {
  std::string line;
  // Every field is followed by a separator but the last, empty ones too: a row of an empty meter
  // ID keeps its date under Date.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i) line += ',';
    line += CsvField(fields[i]);
  }
  out.Write(line + "\r\n");
}

}  // namespace

std::string CsvField(std::string_view text) {
  std::string field = Utf8Text(text);
  if (!field.empty() && kFormulaStarts.find(field.front()) != std::string_view::npos)
    field.insert(field.begin(), '\'');
  if (field.find_first_of("\",\r\n") == std::string::npos) return field;
  std::string quoted = "\"";
  for (const char c : field) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

bool WriteCsv(GridRows& rows, const std::vector<GridColumn>& columns, FdWriter& out) {
  const int patient = rows.FieldIndex("PatientIdentifier");
  bool withPatients = false;
  std::vector<int> fields;
  std::vector<std::string> texts;
  for (const GridColumn& column : columns) {
    if (!column.visible) continue;
    fields.push_back(rows.CheckedIndex(column.field));
    std::string title = column.title;
    std::replace(title.begin(), title.end(), '|', ' ');
    texts.push_back(title);
  }
  WriteRecord(out, texts);
  ForEachRow(rows, [&](int row) {
    rows.DisplayTexts(row, fields, texts);
    if (patient >= 0 && !withPatients) withPatients = !IsNull(rows.Value(row, patient));
    WriteRecord(out, texts);
  });
  out.Flush();
  return withPatients;
}

}  // namespace tessel
