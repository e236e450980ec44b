/*
 * Checks how stored results become the texts a user sees: dates read from database text, numbers
 * rounded to a fixed count of decimals, and the calculated columns that join flag, number and
 * unit. The first tests call the conversion functions directly. The others set the source columns
 * of a row and read the calculated column back, first on an appended row and then on one read from
 * the database.
 */
#include "store/DisplayTexts.h"

#include <gtest/gtest.h>

#include <optional>

#include <limits>

#include <clocale>

#include "support/ResultTable.h"

namespace tessel {
namespace {

// The stored dates as the program writes them are read straight; any other text as sscanf reads
// it: both must give the same moment, or none.
TEST(DbTextToDateTime, ReadsTheWrittenFormAndEveryOtherAsBefore) {
  const struct {
    const char* text;
    // Empty where the text must be refused. After the point stands a whole number of milliseconds
    // and not a fraction, so 07.5 becomes 07.005. Text after a complete time is ignored, but an
    // hour without minutes is refused.
    std::optional<std::string> moment;  // as DateTimeToDbText writes it back
  } cases[] = {
      {"2026-03-05 09:41:07.250", "2026-03-05 09:41:07.250"},
      {"2026-03-05", "2026-03-05 00:00:00.000"},
      {"2026-03-05 09:41", "2026-03-05 09:41:00.000"},
      {"2026-03-05 09:41:07", "2026-03-05 09:41:07.000"},
      {"2026-03-05 09:41:07.5", "2026-03-05 09:41:07.005"},
      {"2026-03-05 09:41:07.250x", "2026-03-05 09:41:07.250"},
      {" 2026-03-05", "2026-03-05 00:00:00.000"},
      {"2026-3-5 9:41", "2026-03-05 09:41:00.000"},
      {"2026-02-30 09:41:07.250", std::nullopt},
      {"2026-03-05 24:00:00.000", std::nullopt},
      {"2026-03-05 09", std::nullopt},
      {"2026/03/05", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    TDateTime value = 0;
    const bool read = DbTextToDateTime(c.text, value);
    EXPECT_EQ(read, c.moment.has_value()) << '"' << c.text << '"';
    if (read && c.moment) {
      EXPECT_EQ(DateTimeToDbText(value), *c.moment) << '"' << c.text << '"';
    }
  }
}

// A half goes away from zero, where printf rounds an exact half to even: 0.125 gives 0.13 and not
// 0.12. The digits decide what counts as a half: 9.995 is stored as 9.99499999999999922, below it,
// so it gives 9.99, while 15 digits would have made it 10.00. A negative that rounds to zero loses
// its sign.
TEST(FixedText, RoundsHalfAwayFromZeroAfter18Digits) {
  const struct {
    double value;
    int decimals;
    const char* text;
  } cases[] = {
      {198.5, 0, "199"},
      {0.125, 2, "0.13"},
      {4.25, 1, "4.3"},
      {3.04, 1, "3.0"},
      {5.1, 2, "5.10"},
      {0.0, 2, "0.00"},
      {0.004, 2, "0.00"},
      {0.005, 2, "0.01"},
      {9.995, 2, "9.99"},
      {99.5, 0, "100"},
      {-2.5, 0, "-3"},
      {-0.001, 2, "0.00"},
      {1e20, 0, "100000000000000000000"},
      {2.675, 2, "2.67"},  // 2.67499999999999982
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FixedText(c.value, c.decimals, '.'), c.text) << c.value << " " << c.decimals;
  }
  EXPECT_EQ(FixedText(5.17, 2, ','), "5,17");
  // Under this locale the C library prints and parses a decimal comma. The result must depend only
  // on the separator passed in, even if the function formats through that library inside.
  ASSERT_TRUE(std::setlocale(LC_ALL, "de_DE.UTF-8"));
  EXPECT_EQ(FixedText(198.5, 0, ','), "199") << "the C library's decimal comma changes nothing";
  EXPECT_EQ(FixedText(0.125, 2, ','), "0,13");
  // The locale belongs to the whole process, so it is set back for the tests that follow.
  std::setlocale(LC_ALL, "C");
  // The unit chooses the decimals: mg/dL in either case gives none, other units and an empty one
  // give two.
  EXPECT_EQ(FormatResultValue("mg/dL", 198.5, '.'), "199");
  EXPECT_EQ(FormatResultValue("MG/DL", 200, '.'), "200");
  EXPECT_EQ(FormatResultValue("", 3.456, '.'), "3.46");
}

class DisplayTextsTest : public ::testing::Test {
 protected:
  // The tests work on this one appended row, at index 0, and overwrite its columns for each case.
  DisplayTextsTest() { results.Append(); }

  // Must stay first, as the two references below point into it.
  test::ResultTable table;
  Database& db = table.db;
  ResultSet& results = table.results;
};

TEST_F(DisplayTextsTest, AnalyteTexts) {
  const struct {
    const char* analyte;  // column prefix
    const char* display;
    // Put before the number, with two exceptions: NA, in any case and with spaces around it,
    // replaces the whole text, and a flag that already ends in the unit is not followed by it
    // again.
    const char* flag;
    // Zero, a negative and null all count as no number, so only flag and unit are shown.
    FieldValue value;
    const char* unit;
    // An overlong unit is cut: the last two cases end at 15 and 20 characters. A long number is
    // not, since a result with digits missing would read as another value: 12345678.50mmol/L has
    // 17 and stays whole.
    const char* text;
  } cases[] = {
      {"fCHOL", "fChol_cal", "", 200.0, "mg/dL", "200mg/dL"},
      {"fCHOL", "fChol_cal", "", 200.0, "MG/DL", "200MG/DL"},
      {"fHDL", "fHdl_cal", "", 5.17, "mmol/L", "5.17mmol/L"},
      {"fHDL", "fHdl_cal", "", 5.1, "mmol/L", "5.10mmol/L"},
      {"fTRIG", "fTrig_Cal", ">", 500.0, "mg/dL", ">500mg/dL"},
      {"fLDL", "fLdl_Cal", "na", 120.0, "mg/dL", "NA"},
      {"fLDL", "fLdl_Cal", " NA ", 120.0, "mg/dL", "NA"},
      // A line without a number keeps its unit in the flag as well: shown once.
      {"fCHOL", "fChol_cal", "nan mg/dL", 0.0, " nan mg/dL", "nan mg/dL"},
      {"fTRIG", "fTrig_Cal", "HI mg/dL", 0.0, " HI mg/dL", "HI mg/dL"},
      {"fTRIG", "fTrig_Cal", "HI", 0.0, " mg/dL", "HImg/dL"},
      {"fCHOL", "fChol_cal", "", 0.0, "mg/dL", "mg/dL"},
      {"fCHOL", "fChol_cal", "", -4.0, "mg/dL", "mg/dL"},
      {"fCHOL", "fChol_cal", "", FieldValue(), "mg/dL", "mg/dL"},
      {"fCHOL", "fChol_cal", "", 3.456, "", "3.46"},
      {"fCHOL", "fChol_cal", "", 198.5, "mg/dL", "199mg/dL"},
      {"fCHOL_HDL", "fCholDivHdl", "", 4.25, "", "4.3"},
      {"fCHOL_HDL", "fCholDivHdl", "", 3.04, "", "3.0"},
      {"fCHOL_HDL", "fCholDivHdl", "NA", 4.25, "", "NA"},
      {"fCHOL", "fChol_cal", "", 2.0005, " mmol/L ",
       "2.00mmol/L"},  // 2.0005 to three decimals is 2.000
      // A value too long for the field keeps its digits and its unit; past the digits a double
      // holds, it is written in scientific notation.
      {"fHDL", "fHdl_cal", "", 12345678.5, "mmol/L", "12345678.50mmol/L"},
      {"fHDL", "fHdl_cal", "", 123456789012.5, "mmol/L", "123456789012.50mmol/L"},
      {"fCHOL", "fChol_cal", "", 1e22, "mg/dL", "1e+22mg/dL"},
      {"fCHOL", "fChol_cal", ">", 1e306, "mg/dL", ">1e+306mg/dL"},
      {"fHDL", "fHdl_cal", "", 2e305, "mmol/L", "2e+305mmol/L"},
      {"fCHOL_HDL", "fCholDivHdl", "", std::numeric_limits<double>::infinity(), "", "INF"},
      {"fCHOL", "fChol_cal", ">", 123.45, "mmol/L!!!", ">123.45mmol/L!!"},
      {"fCHOL_HDL", "fCholDivHdl", "<<<", 123456.7, "units per unit", "<<<123456.7units per"},
  };
  for (const auto& c : cases) {
    const std::string prefix = c.analyte;
    // All three columns are set each time, because the cases share one row and a flag left from an
    // earlier case would change the text.
    results.SetValue(prefix + "_Flag", std::string(c.flag));
    results.SetValue(prefix + "_v", c.value);
    results.SetValue(prefix + "_Unit", std::string(c.unit));
    EXPECT_EQ(AsString(results.Value(0, c.display)), c.text) << c.display << " " << c.text;
  }
  // This and the next two checks read what the last cases left in the row: 123456.7 for the ratio
  // and 123.45 for fCHOL. A case added at the end of the table changes what they must expect.
  EXPECT_EQ(results.DisplayText(0, results.FieldIndex("fCHOL_HDL_v")), "") << "shown blank";
  EXPECT_EQ(AsString(results.Value(0, "fCHOL_HDL_v")), "123456.7") << "read as usual";
  EXPECT_EQ(results.DisplayText(0, results.FieldIndex("fCHOL_v")), "123.45");
}

TEST_F(DisplayTextsTest, DateInTheMetersOrder) {
  const struct {
    // Matched in either case but not trimmed, so D-M-Y with a space after it falls back to Y-M-D,
    // as an empty order does.
    const char* order;
    int year, month, day;
    const char* text;
  } cases[] = {
      {"D-M-Y", 2010, 12, 31, "31-12-10 (D-M-Y)"}, {"d-m-y", 2010, 12, 31, "31-12-10 (D-M-Y)"},
      {"M-D-Y", 2010, 12, 31, "12-31-10 (M-D-Y)"}, {"Y-M-D", 2010, 12, 31, "10-12-31 (Y-M-D)"},
      {"", 2010, 12, 31, "10-12-31 (Y-M-D)"},      {"D-M-Y ", 2010, 12, 31, "10-12-31 (Y-M-D)"},
      {"D-M-Y", 2009, 3, 5, "05-03-09 (D-M-Y)"},
  };
  for (const auto& c : cases) {
    results.SetValue("fDateTime_String", std::string(c.order));
    // Three quarters of a day is 18:00; the time must neither show nor round the date up to the
    // next day.
    results.SetValue("fDate", *TryEncodeDate(c.year, c.month, c.day) + 0.75);
    EXPECT_EQ(AsString(results.Value(0, "fDate_cal")), c.text) << c.order;
  }
}

TEST_F(DisplayTextsTest, TextsAreComputedForRowsReadFromTheDatabase) {
  db.Execute(
      "INSERT INTO Result_Log (fPatientID, fCHOL_v, fCHOL_Unit, fDate, fDateTime_String) "
      "VALUES (0, 198.5, 'mg/dL', '2010-12-31 10:00:00.000', 'M-D-Y')");
  // Drops the row the fixture appended and never posted, so the one record left is the one
  // inserted above.
  results.Requery();
  ASSERT_EQ(results.RecordCount(), 1);
  EXPECT_EQ(AsString(results.Value(0, "fChol_cal")), "199mg/dL");
  EXPECT_EQ(AsString(results.Value(0, "fDate_cal")), "12-31-10 (M-D-Y)");
}

}  // namespace
}  // namespace tessel
