/*
 * Writes grid rows as CSV records, titles first, and reports whether a patient was among them.
 * WriteCsv settles the visible columns' field indices once, then reuses one vector of texts and
 * one line buffer for each row Walk visits. WriteRecord joins the fields through AppendCsvField
 * and hands the finished line to the writer.
 */
#include "export/CsvExport.h"

#include <algorithm>

#include "shell/FdWriter.h"
#include "shell/Utf8.h"
#include "store/GridRows.h"

namespace tessel {

namespace {

constexpr std::string_view kFormulaStarts = "=+-@\t\r";

void WriteRecord(FdWriter& out, const std::vector<std::string>& fields, std::string& line) {
  line.clear();
  // Every field is followed by a separator but the last, empty ones too: a row of an empty meter
  // ID keeps its date under Date.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i) line += ',';
    AppendCsvField(line, fields[i]);
  }
  line += "\r\n";
  out.Write(line);
}

}  // namespace

void AppendCsvField(std::string& line, std::string_view text) {
  const std::size_t start = line.size();
  // The apostrophe goes in before the test for quoting, so it lands inside the quotes: =A,"B"
  // becomes "'=A,""B""". A negative number gets one too: -5 becomes '-5.
  if (!text.empty() && kFormulaStarts.find(text.front()) != std::string_view::npos) line += '\'';
  AppendUtf8Text(line, text);
  // Searching from start keeps the separators and quotes of earlier fields in the line from
  // forcing quotes on this one.
  if (line.find_first_of("\",\r\n", start) == std::string::npos) return;
  const std::string field = line.substr(start);
  line.resize(start);
  line += '"';
  for (const char c : field) {
    if (c == '"') line += '"';
    line += c;
  }
  line += '"';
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
  std::string line;
  WriteRecord(out, texts, line);
  rows.Walk([&](int row) {
    rows.DisplayTexts(row, fields, texts);
    // Once a patient is found, later rows are not looked up; with a negative index the answer
    // stays false.
    if (patient >= 0 && !withPatients) withPatients = !IsNull(rows.Value(row, patient));
    WriteRecord(out, texts, line);
  });
  out.Flush();
  return withPatients;
}

}  // namespace tessel
