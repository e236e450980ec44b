/*
 * Checks the FHIR export from the bottom up: one meter line read into coded facts, local times
 * turned into moments and offsets, the URNs that name resources, and finally whole transaction
 * bundles. The bundle tests import meter text, write through ReplaceFile and search the resulting
 * JSON as text. They cover both ways of naming a row's resources: by URNs drawn from a generator,
 * or by URNs derived from the row's identity, which make a repeated export identical. Tests that
 * depend on local time set the zone first, so the machine's own zone does not matter.
 */
#include "export/FhirBundle.h"
#include "export/FhirResources.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <regex>
#include <set>

#include "shell/FdWriter.h"
#include "shell/FileReplace.h"
#include "support/ResultTable.h"
#include "support/TimeZone.h"

namespace tessel {
namespace {

// The unit picks the code: cholesterol is 2093-3 in mg/dL but 14647-2 in mmol/L. An LDL of NA has
// no unit and falls back to the mg/dL code, and g/L, which has no code, leaves it empty. HI and LO
// become the interpretations H and L, while > and < become comparators. "HI mg/dL" has no number,
// so its stored 0 must not come out as a value: it is reported as absent, with H kept.
TEST(ReadObservation, CodesValuesComparatorsInterpretationsAndAbsences) {
  const struct {
    const Analyte& analyte;
    const char *line, *flag, *unit;
    std::optional<double> value;
    const char *code, *unitCode;
    std::optional<double> expected;
    const char *comparator, *interpretation, *absent;
  } cases[] = {
      {kAnalytes[0], "CHOL: 187 mg/dL", "", " mg/dL", 187, "2093-3", "mg/dL", 187, "", "", ""},
      {kAnalytes[0], "CHOL: 4.82 mmol/L", "", " mmol/L", 4.82, "14647-2", "mmol/L", 4.82, "", "",
       ""},
      {kAnalytes[1], "HDL: 44 MG/DL", "", " MG/DL", 44, "2085-9", "mg/dL", 44, "", "", ""},
      {kAnalytes[1], "HDL: 1.05 mmol/L", "", " mmol/L", 1.05, "14646-4", "mmol/L", 1.05, "", "",
       ""},
      {kAnalytes[2], "TRIG: >500 mg/dL", ">", " mg/dL", 500, "2571-8", "mg/dL", 500, ">", "", ""},
      {kAnalytes[2], "TRIG: >7.35 mmol/L", ">", " mmol/L", 7.35, "14927-8", "mmol/L", 7.35, ">", "",
       ""},
      {kAnalytes[4], "LDL: <2.59 mmol/L", "<", " mmol/L", 2.59, "39469-2", "mmol/L", 2.59, "<", "",
       ""},
      {kAnalytes[4], "LDL: 118 mg/dL", "", " mg/dL", 118, "13457-7", "mg/dL", 118, "", "", ""},
      {kAnalytes[3], "CHOL/HDL: 4.6", "", "", 4.6, "9830-1", "{ratio}", 4.6, "", "", ""},
      {kAnalytes[0], "CHOL: HI 520 mg/dL", "HI ", " mg/dL", 520, "2093-3", "mg/dL", 520, "", "H",
       ""},
      {kAnalytes[1], "HDL: LO 0.5 mmol/L", "LO ", " mmol/L", 0.5, "14646-4", "mmol/L", 0.5, "", "L",
       ""},
      {kAnalytes[0], "CHOL: HI mg/dL", "HI", " mg/dL", 0, "2093-3", "mg/dL", std::nullopt, "", "H",
       "unknown"},
      {kAnalytes[4], "LDL: NA", "NA", "", std::nullopt, "13457-7", "", std::nullopt, "", "",
       "unknown"},
      {kAnalytes[3], "CHOL/HDL: NA", "NA", "", std::nullopt, "9830-1", "{ratio}", std::nullopt, "",
       "", "unknown"},
      {kAnalytes[0], "CHOL: na mg/dL", "na", " mg/dL", std::nullopt, "2093-3", "mg/dL",
       std::nullopt, "", "", "unknown"},
      {kAnalytes[0], "CHOL: 5.2 g/L", "", " g/L", 5.2, "", "g/L", 5.2, "", "", ""},
  };
  for (const auto& c : cases) {
    const auto facts = ReadObservation(c.analyte, c.line, c.flag, c.unit, c.value);
    // ASSERT rather than EXPECT, because the lines below dereference the result.
    ASSERT_TRUE(facts) << c.line;
    EXPECT_EQ(facts->code, c.code) << c.line;
    EXPECT_EQ(facts->unit, c.unitCode) << c.line;
    // The table has no column for the UCUM flag; it follows from the unit. It is false for g/L and
    // for the empty unit of the LDL that is NA.
    const std::string_view unit = c.unitCode;
    EXPECT_EQ(facts->ucum, unit == "mg/dL" || unit == "mmol/L" || unit == "{ratio}") << c.line;
    // Both sides are optionals, so an expected nullopt matches an absent value and nothing else,
    // not even 0.
    EXPECT_EQ(facts->value, c.expected) << c.line;
    EXPECT_EQ(facts->comparator, c.comparator) << c.line;
    EXPECT_EQ(facts->interpretation, c.interpretation) << c.line;
    EXPECT_EQ(facts->absentReason, c.absent) << c.line;
    // Holds for the g/L case too: a result without a code still has a name to show.
    EXPECT_FALSE(facts->display.empty()) << c.line;
  }
  // A missing or blank line differs from "LDL: NA": the former gives no observation at all, the
  // latter one with a reason for its absence.
  EXPECT_FALSE(ReadObservation(kAnalytes[4], "", "", "", std::nullopt)) << "no line, no result";
  EXPECT_FALSE(ReadObservation(kAnalytes[4], "  ", "", "", std::nullopt));
}

// FHIR reads a decimal's precision from its digits: the value keeps those the meter sent.
TEST(ReadObservation, TheValueWithTheDigitsTheMeterSent) {
  // The text column is what goes into the JSON. "1.20" keeps its zero although the stored double
  // is 1.2, whereas ".5", "0045" and "2." are changed just enough to be valid JSON numbers. In the
  // last case the line says 2.10 but 2.5 is stored, so the text stays empty.
  const struct {
    const Analyte& analyte;
    const char *line, *flag, *unit;
    double value;
    const char* text;
  } cases[] = {
      {kAnalytes[1], "HDL: 1.20 mmol/L", "", " mmol/L", 1.2, "1.20"},
      {kAnalytes[3], "CHOL/HDL: 4.0", "", "", 4, "4.0"},
      {kAnalytes[2], "TRIG: <1.30 mmol/L", "<", " mmol/L", 1.3, "1.30"},
      {kAnalytes[2], "TRIG: LO 0.20 mmol/L", "LO ", " mmol/L", 0.2, "0.20"},
      {kAnalytes[0], "CHOL: 187 mg/dL", "", " mg/dL", 187, "187"},
      // JSON has no leading zeros and no point without digits on both sides.
      {kAnalytes[1], "HDL: .5 mmol/L", "", " mmol/L", 0.5, "0.5"},
      {kAnalytes[1], "HDL: 0045 mg/dL", "", " mg/dL", 45, "45"},
      {kAnalytes[4], "LDL: 2. mmol/L", "", " mmol/L", 2, "2"},
      // A stored value the line does not give is written as stored.
      {kAnalytes[4], "LDL: 2.10 mmol/L", "", " mmol/L", 2.5, ""},
  };
  for (const auto& c : cases) {
    const auto facts = ReadObservation(c.analyte, c.line, c.flag, c.unit, c.value);
    // The value has to be there even where the text is empty, since it is then the only source of
    // the number.
    ASSERT_TRUE(facts && facts->value) << c.line;
    EXPECT_EQ(facts->valueText, c.text) << c.line;
  }
}

// The one source of local time: the trends' axis and the FHIR dates place a result alike.
TEST(ResolveLocalTime, TheMomentAndTheOffsetOfALocalTime) {
  test::TimeZone berlin("Europe/Berlin");
  // 08:05 in Berlin's winter is 07:05 UTC, one hour or 60 minutes ahead. The 250 ms must survive
  // the floating-point TDateTime and appear as the last three digits.
  const auto winter = ResolveLocalTime(*TryEncodeDate(2026, 11, 20) + *TryEncodeTime(8, 5, 0, 250));
  ASSERT_TRUE(winter);
  EXPECT_EQ(winter->unixMilliseconds, 1795158300250);
  EXPECT_EQ(winter->offsetMinutes, 60);
  // Daylight saving time applies on this date, so the offset is 120 and 23:59:59 becomes 21:59:59
  // UTC.
  const auto summer = ResolveLocalTime(*TryEncodeDate(2026, 7, 1) + *TryEncodeTime(23, 59, 59, 0));
  ASSERT_TRUE(summer);
  EXPECT_EQ(summer->unixMilliseconds, 1782943199000);
  EXPECT_EQ(summer->offsetMinutes, 120);
}

// The clock time is written as it stands in every zone; only the offset changes. It has to be that
// of the date written, not of the day the test runs.
TEST(FhirDateTime, TheOffsetOfTheZoneOnThatDay) {
  const TDateTime winter = *TryEncodeDate(2026, 11, 20) + *TryEncodeTime(8, 5, 0, 0);
  const TDateTime summer = *TryEncodeDate(2026, 7, 1) + *TryEncodeTime(23, 59, 59, 0);
  {
    // Each zone has a block of its own, so one setting has ended before the next begins.
    test::TimeZone berlin("Europe/Berlin");
    EXPECT_EQ(FhirDateTime(winter), "2026-11-20T08:05:00+01:00");
    EXPECT_EQ(FhirDateTime(summer), "2026-07-01T23:59:59+02:00");
  }
  {
    test::TimeZone newYork("America/New_York");
    EXPECT_EQ(FhirDateTime(winter), "2026-11-20T08:05:00-05:00");
  }
  {
    // An offset that is not a whole number of hours, so the minutes cannot be a fixed 00.
    test::TimeZone kolkata("Asia/Kolkata");
    EXPECT_EQ(FhirDateTime(summer), "2026-07-01T23:59:59+05:30");
  }
  test::TimeZone utc("UTC");
  EXPECT_EQ(FhirDateTime(winter), "2026-11-20T08:05:00+00:00");
}

TEST(RandomUuidUrn, Version4AndDifferentEachTime) {
  // The 4 opening the third group is the UUID version, and 8, 9, a or b opening the fourth is the
  // variant.
  const std::regex form(
      "urn:uuid:[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  // Enough to draw on the random source several times.
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    const std::string urn = RandomUuidUrn();
    ASSERT_TRUE(std::regex_match(urn, form)) << urn;
    seen.insert(urn);
  }
  // A set drops duplicates, so any repeated URN would leave fewer than 1000.
  EXPECT_EQ(seen.size(), 1000u);
}

TEST(WriteFhirBundle, ADeviceOnceAReportPerRowAndAnObservationPerLine) {
  test::TimeZone utc("UTC");
  test::ResultTable table;
  // Three rows of one meter with four, two and one lines, hence the seven observations below. The
  // hour in 25:99 is impossible, which leaves the third row with a date but no time.
  table.Import(
      "2026-11-20 08:05\r\nID: LPX-1\r\nCHOL: >500 mg/dL\r\nHDL: <15 mg/dL\r\nTRIG: 212 mg/dL\r\n"
      "CHOL/HDL: NA\r\n\r\n"
      "2026-11-21 09:40\r\nID: LPX-1\r\nCHOL: 187 mg/dL\r\nHDL: 44 mg/dL\r\n\r\n"
      "2026-11-22 25:99\r\nID: LPX-1\r\nHDL: 1.20 mmol/L\r\n\r\n");
  const std::string path = (table.dir.Path() / "bundle.json").string();
  // A counter in place of random URNs makes the references predictable: the first row's four
  // observations take 1 to 4.
  int next = 0;
  ReplaceFile(path, [&](int fd) {
    FdWriter out(fd);
    // The empty third argument gives no row an identity, so reports and observations are named by
    // the counter. The device is still named from its meter ID.
    WriteFhirBundle(table.results, out, {}, [&] { return "urn:uuid:" + std::to_string(++next); });
  });
  const std::string bundle = test::ReadFile(path);
  const auto count = [&](const std::string& text) {
    std::size_t n = 0;
    for (auto at = bundle.find(text); at != std::string::npos; at = bundle.find(text, at + 1))
      ++n;
    return n;
  };
  // rfind from position 0 can match only at the very start, which makes this a prefix check.
  EXPECT_EQ(bundle.rfind("{\"resourceType\":\"Bundle\",\"type\":\"transaction\",\"entry\":[", 0),
            0u);
  EXPECT_EQ(count("\"resourceType\":\"Device\""), 1u) << bundle;
  EXPECT_EQ(count("\"serialNumber\":\"LPX-1\""), 1u);
  EXPECT_EQ(count("\"resourceType\":\"DiagnosticReport\""), 3u);
  EXPECT_EQ(count("\"resourceType\":\"Observation\""), 7u) << "four lines, two, one";
  // The meter is found by its ID, whichever bundle names it.
  EXPECT_EQ(count("\"device\":{\"reference\":\"" + NameUuidUrn("urn:tesselhb:meter|LPX-1") + "\"}"),
            7u);
  // The device is a conditional create even when the rows have no identity, so posting another
  // export need not add the same meter again.
  EXPECT_EQ(count("\"request\":{\"method\":\"POST\",\"url\":\"Device\",\"ifNoneExist\":"
                  "\"identifier=urn:tesselhb:meter|LPX-1\"}"),
            1u);
  EXPECT_EQ(count("\"request\":{\"method\":\"POST\",\"url\":\"Observation\"}"), 7u)
      << "rows without an identity are plain creates";
  // A time that could not be read is no midnight: the date alone.
  EXPECT_EQ(count("\"effectiveDateTime\":\"2026-11-22\""), 2u) << bundle;
  // The comma closes the number, so the match proves that exactly the digits 1.20 were written.
  EXPECT_EQ(count("\"value\":1.20,"), 1u);
  // Four observations and their report carry the first row's time, which makes five; the third
  // row's one observation and report make the two above.
  EXPECT_EQ(count("\"effectiveDateTime\":\"2026-11-20T08:05:00+00:00\""), 5u);
  // The report lists its observations in the order of the meter's lines.
  EXPECT_NE(bundle.find("\"result\":[{\"reference\":\"urn:uuid:1\"},{\"reference\":\"urn:uuid:2\"},"
                        "{\"reference\":\"urn:uuid:3\"},{\"reference\":\"urn:uuid:4\"}]"),
            std::string::npos)
      << bundle;
  EXPECT_NE(bundle.find("\"valueQuantity\":{\"value\":500,\"comparator\":\">\",\"unit\":\"mg/dL\","
                        "\"system\":\"http://unitsofmeasure.org\",\"code\":\"mg/dL\"}"),
            std::string::npos);
  // Only the CHOL/HDL of NA lacks a value. Lines the meter did not send, such as LDL, give no
  // observation and so no reason either.
  EXPECT_EQ(count("\"dataAbsentReason\""), 1u);

  // With no rows the whole "entry" member has to go, not just its contents.
  test::ResultTable empty;
  ReplaceFile(path, [&](int fd) {
    FdWriter out(fd);
    WriteFhirBundle(empty.results, out);
  });
  EXPECT_EQ(test::ReadFile(path), "{\"resourceType\":\"Bundle\",\"type\":\"transaction\"}\n")
      << "FHIR's JSON has no empty arrays";
}

// A bundle of identified rows is the same however often it is written, and a server that honours
// its conditions takes each resource once however often it is posted.
TEST(WriteFhirBundle, IdentifiedRowsAreConditionalCreatesNamedByTheirIdentity) {
  test::TimeZone utc("UTC");
  test::ResultTable table;
  table.Import(
      "2026-11-20 08:05\r\nID: LPX-1\r\nCHOL: 187 mg/dL\r\nHDL: 44 mg/dL\r\nCHD: 2.1\r\n\r\n"
      "2026-11-21 09:40\r\nID: LPX-1\r\nCHOL: 190 mg/dL\r\n\r\n");
  const std::string path = (table.dir.Path() / "bundle.json").string();
  // No URN source is passed, so two equal bundles show that every name comes from the rows'
  // identities.
  const auto write = [&] {
    ReplaceFile(path, [&](int fd) {
      FdWriter out(fd);
      // Rows count from 0 here but from 1 in the identity: row 0 becomes "f&le.1.2", with the 2
      // passed as the last argument at its end.
      WriteFhirBundle(table.results, out,
                      [](int row) { return ResultIdentity("f&le", row + 1, 2); });
    });
    return test::ReadFile(path);
  };
  const std::string bundle = write();
  EXPECT_EQ(write(), bundle) << "a resend is the same bundle byte for byte";
  // An observation's identifier is its row's identity followed by the analyte, which keeps the
  // lines of one row apart.
  EXPECT_NE(bundle.find("\"identifier\":[{\"system\":\"urn:tesselhb:result\",\"value\":"
                        "\"f&le.1.2.CHOL\"}]"),
            std::string::npos)
      << bundle;
  // The identifier's '&' cannot begin a condition of its own.
  EXPECT_NE(bundle.find("{\"fullUrl\":\"" + NameUuidUrn("urn:tesselhb:result|f&le.1.2") + "\""),
            std::string::npos);
  // In the query the & is written %26, while the identifier's value and the name behind the
  // fullUrl keep it as it is.
  EXPECT_NE(bundle.find("\"request\":{\"method\":\"POST\",\"url\":\"DiagnosticReport\","
                        "\"ifNoneExist\":\"identifier=urn:tesselhb:result|f%26le.2.2\"}"),
            std::string::npos);
  EXPECT_NE(bundle.find("\"conclusion\":\"Coronary heart disease risk: 2.1\""), std::string::npos)
      << "a score without a LOINC term is told in words";
  // The risk score is part of the report's conclusion and must not be created as an observation as
  // well.
  EXPECT_EQ(bundle.find("\"ifNoneExist\":\"identifier=urn:tesselhb:result|f%26le.1.2.CHD"),
            std::string::npos);
}

TEST(NameUuidUrn, TheSameNameTheSameVersion8Uuid) {
  // The same shape as a random URN except for the version digit, here 8, which is the version for
  // custom layouts.
  const std::regex form(
      "urn:uuid:[0-9a-f]{8}-[0-9a-f]{4}-8[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  EXPECT_TRUE(std::regex_match(NameUuidUrn("a"), form)) << NameUuidUrn("a");
  // References depend on this: separate exports must give the same meter the same URN, and the
  // next line checks that different meters stay apart.
  EXPECT_EQ(NameUuidUrn("urn:tesselhb:meter|LPX-1"), NameUuidUrn("urn:tesselhb:meter|LPX-1"));
  EXPECT_NE(NameUuidUrn("urn:tesselhb:meter|LPX-1"), NameUuidUrn("urn:tesselhb:meter|LPX-2"));
}

}  // namespace
}  // namespace tessel
