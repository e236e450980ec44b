/*
 * Checks the CSV export at two levels: the escaping of a single field, and a whole file written
 * from imported meter rows. The second test goes through ReplaceFile and FdWriter and compares the
 * file's exact bytes, so column choice, header, line ends and escaping are all covered.
 */
#include "export/CsvExport.h"

#include <gtest/gtest.h>

#include "shell/FdWriter.h"
#include "shell/FileReplace.h"
#include "support/ResultTable.h"

namespace tessel {
namespace {

using namespace std::string_literals;

TEST(AppendCsvField, QuotesWhatNeedsItAndKeepsFormulasText) {
  // Two rules act independently. A leading =, +, -, @, tab or carriage return gets an apostrophe,
  // while a comma, quote or line break anywhere puts the field in quotes; "\r=1" needs both. A
  // space before = triggers neither. Valid UTF-8 is kept, but the lone byte E9 is turned into
  // UTF-8.
  const struct {
    std::string text, field;
  } cases[] = {
      {"", ""},
      {"187mg/dL", "187mg/dL"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\r\nlines", "\"two\r\nlines\""},
      {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
      {"+1", "'+1"},
      {"-1", "'-1"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\t=1", "'\t=1"},
      {"\r=1", "\"'\r=1\""},
      {" =1", " =1"},
      {"a=1", "a=1"},
      {"\xe2\x89\xa5"
       "5",
       "\xe2\x89\xa5"
       "5"},
      {"caf\xe9", "caf\xc3\xa9"},
  };
  // After an earlier field of the line, which is left as it was.
  for (const auto& c : cases) {
    // The earlier field holds a comma and quotes, so a check that looked at the whole line instead
    // of the new text would quote every case.
    std::string line = "\"a,b\",";
    AppendCsvField(line, c.text);
    EXPECT_EQ(line, "\"a,b\"," + c.field) << c.text;
  }
}

TEST(WriteCsv, TheVisibleColumnsWithTheGridsTexts) {
  test::ResultTable table;
  table.Import(
      "2026-11-20 08:05\r\nID:=1+1\r\nCHOL: >500 mg/dL\r\nHDL: <15 mg/dL\r\nTRIG: 212 mg/dL\r\n"
      "CHOL/HDL: NA\r\nLDL: NA\r\nCHD: NA\r\n\r\n"
      "20-11-2026(D-M-Y) 08:17 AM\r\nID: LPX, 2\r\nCHOL: 4.82 mmol/L\r\nHDL: 1.05 mmol/L\r\n"
      "TRIG: >7.35 mmol/L\r\nCHOL/HDL: 4.6\r\nLDL: <1.30 mmol/L\r\nCHD: 3.2\r\n\r\n"
      "2026-11-21 09:00\r\nID:\r\nCHOL: \r\nHDL: NA\r\nTRIG: NA\r\nCHOL/HDL: NA\r\nLDL: NA\r\n"
      "CHD: NA\r\n\r\n");
  // The last flag decides whether a column is written: the two with false are missing from the
  // header below. The bar in "CHOL|HDL" becomes a space there.
  const std::vector<GridColumn> columns = {{"fMeterID", "ID", 70, false, true},
                                           {"fDate_cal", "Date", 140, true, true},
                                           {"fCHOL_Unit", "", 55, true, false},
                                           {"fChol_cal", "CHOL", 120, true, true},
                                           {"fComment", "Comment|Numbers", 222, true, false},
                                           {"fCholDivHdl", "CHOL|HDL", 120, true, true}};
  const std::string path = (table.dir.Path() / "out.csv").string();
  ReplaceFile(path, [&](int fd) {
    FdWriter out(fd);
    WriteCsv(table.results, columns, out);
  });
  // Dates keep the order in which the meter gave them. A blank CHOL stays an empty field, whereas
  // NA is written out.
  EXPECT_EQ(test::ReadFile(path),
            "ID,Date,CHOL,CHOL HDL\r\n"
            "'=1+1,26-11-20 (Y-M-D),>500mg/dL,NA\r\n"
            "\" LPX, 2\",20-11-26 (D-M-Y),4.82mmol/L,4.6\r\n"
            ",26-11-21 (Y-M-D),,NA\r\n");
}

}  // namespace
}  // namespace tessel
