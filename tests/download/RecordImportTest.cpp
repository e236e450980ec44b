/*
 * Checks how the text records of a meter become rows of Result_Log. The parsers for a result line,
 * a number and a date are tested alone first, then ImportRecords as a whole on a test database.
 * There a test pushes records into a queue, Import() moves them into the result set, and the
 * assertions compare the rows with the counters, the status text and the returned report. A
 * failure surfaces either as an exception or as writeFailure in the report, and the tests fix what
 * is still waiting after each.
 */
#include "download/RecordImport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>

#include "shell/DateTimeText.h"
#include "shell/DebugLog.h"
#include "support/ResultTable.h"
#include "support/Scripted.h"

namespace tessel {
namespace {

// The flag is what stands between the label and the number: "CHOL: <2.59 mmol/L" splits into "<",
// "2.59" and " mmol/L", the unit keeping its leading blank. With "NA" and no number the flag takes
// the whole rest, so in "HDL: NA mmol/L" the unit shows up in both flag and unit. A malformed
// number such as "1.2.3" yields neither flag nor number.
TEST(ResultLine, FlagNumberAndUnit) {
  const struct {
    const char *line, *label, *flag, *number, *unit;
  } cases[] = {
      {"CHOL: 5.17 mmol/L", "CHOL:", "", "5.17", " mmol/L"},
      {"CHOL: <2.59 mmol/L", "CHOL:", "<", "2.59", " mmol/L"},
      {"TRIG: >500 mg/dL", "TRIG:", ">", "500", " mg/dL"},
      {"LDL: NA", "LDL:", "NA", "", ""},
      {"HDL: NA mmol/L", "HDL:", "NA mmol/L", "", " mmol/L"},
      {"CHOL/HDL: 3.9", "CHOL/HDL:", "", "3.9", ""},
      {"CHD: 2.1", "CHD:", "", "2.1", ""},
      {"", "CHOL:", "", "", ""},
      {"CHOL:", "CHOL:", "", "", ""},
      {"CHOL:    ", "CHOL:", "", "", "    "},
      {" HDL: 1.2.3 mmol/L", "HDL:", "", "", " mmol/L"},
      {"HDL: .5", "HDL:", "", ".5", ""},
      {"HDL: 5. mg", "HDL:", "", "5.", " mg"},
      {"HDL: H 1.32 mmol/L NA", "HDL:", "H ", "1.32", ""},
      {"no label 12", "CHOL:", "", "no label 12", ""},
  };
  for (const auto& c : cases) {
    const ExtractedValue value = ExtractValue(c.line, c.label);
    EXPECT_EQ(value.flag, c.flag) << c.line;
    EXPECT_EQ(value.valueText, c.number) << c.line;
    // TrailingUnit gets the line alone, without the label, so the unit is found independently of
    // ExtractValue.
    EXPECT_EQ(TrailingUnit(c.line), c.unit) << c.line;
  }
  // The blank after the label stays, and a text without the label comes back whole. ExtractValue
  // does the same above: "no label 12" ends up entirely in valueText, and ValueOf then makes 0 of
  // it.
  EXPECT_EQ(TextAfterLabel("ID: LP-1", "ID:"), " LP-1");
  EXPECT_EQ(TextAfterLabel("LP-1", "ID:"), "LP-1");
  EXPECT_EQ(ValueOf("5.17"), 5.17);
  EXPECT_EQ(ValueOf("no label 12"), 0);
  EXPECT_EQ(ValueOf(""), 0);
}

// Leading blanks and a sign pass, a trailing blank does not. ".5" is refused here although
// ExtractValue takes it as a number, so the two rules must not be merged. "1." and "1e5" pass,
// which is why RecordDate needs more than this check for its pieces.
TEST(IsNumeric, DecimalNumbersOnly) {
  for (const char* yes : {"2026", "03", "  7", "-1", "+2", "1.5", "1.", "1e5", "1.5E-3"}) {
    EXPECT_TRUE(IsNumeric(yes)) << yes;
  }
  for (const char* no : {"", " ", "0x1", "1,5", ".5", "1e", "12a", "1 ", "--1", "$10"}) {
    EXPECT_FALSE(IsNumeric(no)) << no;
  }
}

// Year, month and day are taken from fixed places, so "-" and "/" both serve as separators and
// text after the day is ignored. A one-digit day is refused, and so is a day the calendar lacks:
// 29 February exists in 2024 but not in 2023.
TEST(RecordDate, YearMonthDayByPosition) {
  const struct {
    const char* text;
    int year, month, day;  // year 0: no date
  } cases[] = {
      {"2026-03-05", 2026, 3, 5},
      {"2026/03/05 trailing", 2026, 3, 5},
      {"2024-02-29", 2024, 2, 29},
      {"2023-02-29", 0, 0, 0},
      {"2026-13-01", 0, 0, 0},
      {"2026-01-32", 0, 0, 0},
      {"2026-03-5", 0, 0, 0},
      {"", 0, 0, 0},
      {"20x6-03-05", 0, 0, 0},
      {"2026-0a-05", 0, 0, 0},
      // A piece that is a number but no integer does not stand for a default year, month or day.
      {"2026-1.-05", 0, 0, 0},
      {"1e03-01-07", 0, 0, 0},
      {"2026-01-1.", 0, 0, 0},
  };
  for (const auto& c : cases) {
    const auto date = RecordDate(c.text);
    if (c.year == 0) {
      EXPECT_FALSE(date) << c.text;
    } else {
      ASSERT_TRUE(date) << c.text;
      EXPECT_EQ(*date, *TryEncodeDate(c.year, c.month, c.day)) << c.text;
    }
  }
}

// The references dir, db and results point into table, so table has to be declared before them.
class ImportTest : public ::testing::Test {
 protected:
  TMeterRecord Record(const std::string& date, const std::string& time = "09:41") {
    TMeterRecord record;
    record.DateText = date;
    record.TimeText = time;
    record.IdLine = "ID: LP-1";
    record.Lines[0] = "CHOL: 5.17 mmol/L";
    return record;
  }

  ImportReport Import() {
    return ImportRecords(queue,
                         {results, counters, [this](const std::string& text) { status = text; },
                          [] { return kNow; }});
  }

  // Handed to the import as its clock, so fDateTime can be predicted. The fraction .25 has an
  // exact binary form, which lets the test compare it with EXPECT_EQ.
  static constexpr TDateTime kNow = 46371.25;
  test::ResultTable table;
  test::TempDir& dir = table.dir;
  Database& db = table.db;
  ResultSet& results = table.results;
  TMeterRecordQuery queue;
  ImportCounters counters;
  std::string status;
};

TEST_F(ImportTest, BadDatesAreDroppedAndTracedWhileOthersAreStored) {
  queue.Push(Record("2026-03-05"));
  queue.Push(Record("2023-02-29", "08:00"));
  queue.Push(Record("2026-03-06"));
  // Starting at 10 shows that the import adds to the counter: 10 plus the 2 stored records gives
  // 12. The status names 2 as well, not the 3 that were queued.
  counters.ReceivedCount = 10;
  const ImportReport report = Import();
  EXPECT_EQ(results.RecordCount(), 2);
  EXPECT_EQ(counters.TransferCount, 2);
  EXPECT_EQ(counters.ReceivedCount, 12);
  EXPECT_EQ(status, "Processing 2 rec.");
  EXPECT_EQ(results.PendingCount(), 0) << "written in the batch";
  EXPECT_FALSE(report.writeFailure);
  ASSERT_EQ(report.notes.size(), 1u) << "the dropped record alone has something to say";
  EXPECT_EQ(report.notes[0].cause, ImportNote::Cause::DroppedForDate);
  EXPECT_EQ(report.notes[0].text,
            "Record dropped for its date: date \"2023-02-29\", time \"08:00\", identification "
            "\"ID: LP-1\"");

  // Counted in the table itself, because the result set also holds rows that are not written yet.
  Statement count(db, "SELECT count(*) FROM Result_Log");
  count.Step();
  EXPECT_EQ(count.Integer(0), 2);
}

TEST_F(ImportTest, AClosedQueryIsOpenedAndNoRecordIsLostWhenItCannotBe) {
  results.Close();  // as a failed re-query leaves it
  // Without its table the query cannot be opened. The import has to find that out before it takes
  // anything from the queue, or the two records would be gone with the exception.
  db.Execute("ALTER TABLE Result_Log RENAME TO Elsewhere");
  queue.Push(Record("2026-03-05"));
  queue.Push(Record("2026-03-06"));
  EXPECT_THROW(Import(), DatabaseError);
  EXPECT_EQ(queue.Count(), 2) << "both records wait for the next try";

  db.Execute("ALTER TABLE Elsewhere RENAME TO Result_Log");
  // Nothing is pushed again: the two rows stored here are the records the failed try left in the
  // queue.
  Import();
  EXPECT_EQ(queue.Count(), 0);
  EXPECT_EQ(results.RecordCount(), 2);
  Statement count(db, "SELECT count(*) FROM Result_Log");
  count.Step();
  EXPECT_EQ(count.Integer(0), 2);
}

// Unlike a query that cannot be opened, a refused write does not throw. The error comes back in
// the report, and the row stays pending in the result set.
TEST_F(ImportTest, ARefusedBatchIsReportedAndItsRowsWaitForTheNextWrite) {
  db.Execute(
      "CREATE TRIGGER refuse BEFORE INSERT ON Result_Log BEGIN SELECT RAISE(ABORT, 'disk full'); "
      "END");
  queue.Push(Record("2026-03-05"));
  const ImportReport refused = Import();
  ASSERT_TRUE(refused.writeFailure);
  EXPECT_NE(refused.writeFailure->find("disk full"), std::string::npos) << *refused.writeFailure;
  EXPECT_EQ(results.PendingCount(), 1);
  EXPECT_EQ(counters.ReceivedCount, 0) << "a row counts once it is stored";
  EXPECT_EQ(status, "");

  db.Execute("DROP TRIGGER refuse");
  queue.Push(Record("2026-03-06"));
  // One new record is pushed but two rows are written: the pending one goes along, and
  // ReceivedCount rises from 0 to 2.
  EXPECT_FALSE(Import().writeFailure);
  EXPECT_EQ(results.PendingCount(), 0);
  EXPECT_EQ(counters.ReceivedCount, 2);
  Statement count(db, "SELECT count(*) FROM Result_Log");
  count.Step();
  EXPECT_EQ(count.Integer(0), 2);
}

// An empty queue still reports, whereas a refused batch leaves the status untouched.
TEST_F(ImportTest, NoRecordStillSetsTheStatus) {
  Import();
  EXPECT_EQ(status, "Processing 0 rec.");
}

TEST_F(ImportTest, StoresTheRecordsTexts) {
  TMeterRecord record = Record("05-03-2026", "10:02 AM");
  // The date is parsed year first. DateOrder travels separately and only shapes the display, so
  // fDate_cal reads "05-03-26 (D-M-Y)".
  record.DateText = "2026-03-05";
  record.DateOrder = "D-M-Y";
  record.IdLine = "";
  record.Lines[2] = "TRIG: >500 mg/dL";
  record.Lines[4] = "LDL: NA";
  record.Lines[5] = "CHD: 2.1";
  queue.Push(record);
  Import();
  ASSERT_EQ(results.RecordCount(), 1);
  const auto value = [&](const char* field) { return results.Value(0, field); };
  const TDateTime measured = *TryEncodeDate(2026, 3, 5) + *TryEncodeTime(10, 2, 0, 0);
  EXPECT_EQ(AsString(value("fMeterID")), "NONE");
  EXPECT_EQ(AsInteger(value("fPatientID")), -1000);
  // fTime and fDate both hold the measured date plus time, while fDateTime holds the moment of the
  // import.
  EXPECT_DOUBLE_EQ(AsFloat(value("fTime")), measured);
  EXPECT_DOUBLE_EQ(AsFloat(value("fDate")), measured);
  EXPECT_EQ(AsFloat(value("fDateTime")), kNow);
  EXPECT_EQ(AsString(value("fTime_String")), "10:02 AM");
  EXPECT_EQ(AsString(value("fDateTime_String")), "D-M-Y");
  EXPECT_EQ(AsString(value("fCHOL_s")), "CHOL: 5.17 mmol/L");
  EXPECT_EQ(AsFloat(value("fCHOL_v")), 5.17);
  EXPECT_EQ(AsString(value("fCHOL_Unit")), " mmol/L");
  EXPECT_EQ(AsString(value("fTRIG_Flag")), ">");
  EXPECT_EQ(AsFloat(value("fTRIG_v")), 500);
  EXPECT_EQ(AsString(value("fLDL_Flag")), "NA");
  EXPECT_EQ(AsFloat(value("fLDL_v")), 0);
  EXPECT_EQ(AsString(value("fHDL_s")), "") << "absent analyte";
  EXPECT_EQ(AsFloat(value("fHDL_v")), 0);
  // This column keeps only the text after the label, with its blank, while fCHOL_s keeps the whole
  // line.
  EXPECT_EQ(AsString(value("fCHD_s")), " 2.1");
  EXPECT_EQ(AsFloat(value("fCHD_v")), 2.1);
  // The calculated texts join flag, number and unit without blanks: ">", "500" and " mg/dL" become
  // ">500mg/dL".
  EXPECT_EQ(AsString(value("fChol_cal")), "5.17mmol/L");
  EXPECT_EQ(AsString(value("fTrig_Cal")), ">500mg/dL");
  EXPECT_EQ(AsString(value("fLdl_Cal")), "NA");
  EXPECT_EQ(AsString(value("fDate_cal")), "05-03-26 (D-M-Y)");
}

TEST_F(ImportTest, OddTimesAndLongTextsAreKept) {
  TMeterRecord record = Record("2026-03-05", "later");
  record.DateOrder = std::string(40, 'x');
  record.Lines[0] = "CHOL: 5.17 mmol/L with a long remark that goes on";
  queue.Push(record);
  Import();
  EXPECT_EQ(AsFloat(results.Value(0, "fTime")), *TryEncodeDate(2026, 3, 5)) << "midnight";
  EXPECT_EQ(AsString(results.Value(0, "fTime_String")), "later");
  // Read from the table, so that a text shortened on its way to the database would show.
  Statement stored(db, "SELECT fDateTime_String, fCHOL_s FROM Result_Log");
  ASSERT_TRUE(stored.Step());
  EXPECT_EQ(stored.Text(0), std::string(40, 'x')) << "nothing cut";
  EXPECT_EQ(stored.Text(1), "CHOL: 5.17 mmol/L with a long remark that goes on");
}

// The time as the meter wrote it, under the C locale and under one with a decimal comma (whose
// conventions the program fixes at start-up).
TEST_F(ImportTest, TimesDoNotDependOnTheLocale) {
  // A point and a comma both introduce milliseconds, under either locale. Any other sign spoils
  // the whole text: "09:41:05;250" gives midnight, not 09:41:05.
  const struct {
    const char* text;
    int hour, minute, second, millisecond;  // hour -1: midnight, the text is no time
  } cases[] = {
      {"09:41", 9, 41, 0, 0},          {"09:41:05", 9, 41, 5, 0}, {"09:41:05.250", 9, 41, 5, 250},
      {"09:41:05,250", 9, 41, 5, 250}, {"10:02 AM", 10, 2, 0, 0}, {"02:15 PM", 14, 15, 0, 0},
      {"09:41:05;250", -1, 0, 0, 0},   {"later", -1, 0, 0, 0},
  };
  // The conventions and the C locale are shared by the whole process, so both are put back at the
  // end for the tests that follow.
  const char separator = DateTimeConventions().decimalSeparator;
  for (const char* locale : {"C", "de_DE.UTF-8"}) {
    ASSERT_TRUE(std::setlocale(LC_ALL, locale)) << locale;
    DateTimeConventions().decimalSeparator = *std::localeconv()->decimal_point;
    for (const auto& c : cases) {
      queue.Push(Record("2026-03-05", c.text));
      Import();
      const TDateTime expected =
          *TryEncodeDate(2026, 3, 5) +
          (c.hour < 0 ? 0 : *TryEncodeTime(c.hour, c.minute, c.second, c.millisecond));
      // The rows pile up over both loops, so the record just imported is the last one.
      EXPECT_DOUBLE_EQ(AsFloat(results.Value(results.RecordCount() - 1, "fTime")), expected)
          << locale << ": " << c.text;
    }
  }
  std::setlocale(LC_ALL, "C");
  DateTimeConventions().decimalSeparator = separator;
}

TEST_F(ImportTest, ValuesUseADecimalPointWhateverTheLocale) {
  // Systems spell locale names differently; the first one installed is used.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
    if (std::setlocale(LC_ALL, name)) break;
  }
  // Without this check the test would pass under the C locale and prove nothing.
  ASSERT_EQ(*std::localeconv()->decimal_point, ',') << "a locale with a decimal comma is needed";
  queue.Push(Record("2026-03-05"));
  Import();
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(AsFloat(results.Value(0, "fCHOL_v")), 5.17);
}

}  // namespace
}  // namespace tessel
