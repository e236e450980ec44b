#include "ehr/OruMessage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ehr/Hl7Text.h"
#include "ehr/ResultToDeliver.h"
#include "store/PatientAssignments.h"
#include "store/PatientRegister.h"
#include "store/ResultRevisions.h"
#include "support/Person.h"
#include "support/ResultTable.h"
#include "support/TimeZone.h"

namespace tessel {
namespace {

// Each path's value as Debian's python3-hl7 reads the message, unescaped.
std::vector<std::string> ReadBack(const test::TempDir& dir, const std::string& message,
                                  const std::vector<std::string>& paths) {
  const std::string file = (dir.Path() / "message.hl7").string();
  test::WriteFile(file, message);
  std::string command = "/usr/bin/python3 " HL7_READ " " + file;
  for (const std::string& path : paths)
    command += " '" + path + "'";
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    out.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0) << command;
  std::vector<std::string> values;
  for (std::size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1)
    values.push_back(out.substr(at, end - at));
  return values;
}

class OruMessageTest : public ::testing::Test {
 protected:
  OruMessageTest() {
    table.Import(
        "2026-11-20 08:05\r\nID: LPX-1\r\nCHOL: >500 mg/dL\r\nHDL: 1.20 mmol/L\r\n"
        "TRIG: HI 212 mg/dL\r\nCHOL/HDL: NA\r\nLDL: 5.2 g/L\r\nCHD: 2.1\r\n\r\n"
        "2026-11-22 25:99\r\nID: LPX-1\r\nCHOL: 187 mg/dL\r\nCHD: NA\r\n\r\n");
    Patient first = test::Person("MRN|7&1", "Zoë ^小明", "Müller~王", "1970-03-05", "female");
    first.system = "urn:oid:1.2.3&x";
    anna = PatientRegister(table.db).Add(first);
    wei = PatientRegister(table.db).Add(test::Person("MRN-8", "Wei", "Zhang", "", "male"));
  }

  std::string Message(const ResultRevision& revision) {
    const auto result = ReadResultToDeliver(table.db, revision, "f1le");
    EXPECT_TRUE(result);
    return result ? OruR01(*result, parties, "nurse\\one", now) : std::string();
  }

  test::TimeZone berlin{"Europe/Berlin"};
  test::ResultTable table;
  std::int64_t anna = 0, wei = 0;
  Hl7Parties parties{"Clinic & Lab", "EHR", "Hospital|A", "P", "", ""};
  TDateTime now = *TryEncodeDate(2026, 11, 20) + *TryEncodeTime(9, 30, 0, 0);
};

// A result with its patient read back field by field by an HL7 parser we did not write: every
// analyte coded, valued and unitted as the meter sent it, the texts escaped and whole in UTF-8.
TEST_F(OruMessageTest, AResultIsReadBackFieldByFieldByAnIndependentParser) {
  PatientAssignments(table.db, {"nurse", "desk-1"}).Assign({1}, anna);
  const std::vector<ResultRevision> revisions = ResultRevisions(table.db).After(0, 10);
  ASSERT_EQ(revisions.size(), 1u);
  const std::string message = Message(revisions[0]);
  EXPECT_EQ(message.find('\n'), std::string::npos) << "segments end in carriage returns only";

  const struct {
    const char* path;
    const char* value;
  } fields[] = {
      {"MSH.F3", "TesselHB"},
      {"MSH.F4", "Clinic & Lab"},
      {"MSH.F5", "EHR"},
      {"MSH.F6", "Hospital|A"},
      {"MSH.F7", "20261120093000+0100"},
      {"MSH.F9.R1.C1", "ORU"},
      {"MSH.F9.R1.C2", "R01"},
      {"MSH.F9.R1.C3", "ORU_R01"},
      {"MSH.F10", "f1le.1.1"},
      {"MSH.F11", "P"},
      {"MSH.F12", "2.5.1"},
      {"MSH.F15", ""},
      {"MSH.F18", "UNICODE UTF-8"},
      {"PID.F3.R1.C1", "MRN|7&1"},
      {"PID.F3.R1.C4.S2", "urn:oid:1.2.3&x"},
      {"PID.F3.R1.C4.S3", "URI"},
      {"PID.F3.R1.C5", "MR"},
      {"PID.F5.R1.C1", "Müller~王"},
      {"PID.F5.R1.C2", "Zoë ^小明"},
      {"PID.F7", "19700305"},
      {"PID.F8", "F"},
      {"ORC.F1", "RE"},
      {"ORC.F3.R1.C1", "f1le.1"},
      {"OBR.F3.R1.C1", "f1le.1"},
      {"OBR.F3.R1.C2", "TesselHB"},
      {"OBR.F4.R1.C1", "24331-1"},
      {"OBR.F4.R1.C3", "LN"},
      {"OBR.F7", "20261120080500+0100"},
      {"OBR.F25", "F"},
      // CHOL: a comparator.
      {"OBX1.F2", "SN"},
      {"OBX1.F3.R1.C1", "2093-3"},
      {"OBX1.F3.R1.C3", "LN"},
      {"OBX1.F5.R1.C1", ">"},
      {"OBX1.F5.R1.C2", "500"},
      {"OBX1.F6.R1.C1", "mg/dL"},
      {"OBX1.F6.R1.C3", "UCUM"},
      {"OBX1.F11", "F"},
      {"OBX1.F14", "20261120080500+0100"},
      {"OBX1.F16", "nurse\\one"},
      {"OBX1.F18", "LPX-1"},
      // HDL in mmol/L, its digits as sent.
      {"OBX2.F2", "NM"},
      {"OBX2.F3.R1.C1", "14646-4"},
      {"OBX2.F5", "1.20"},
      {"OBX2.F6.R1.C1", "mmol/L"},
      // TRIG, high.
      {"OBX3.F3.R1.C1", "2571-8"},
      {"OBX3.F5", "212"},
      {"OBX3.F8", "H"},
      // CHOL/HDL without a value: no result.
      {"OBX4.F3.R1.C1", "9830-1"},
      {"OBX4.F5", ""},
      {"OBX4.F6.R1.C1", "{ratio}"},
      {"OBX4.F11", "X"},
      // LDL in a unit no LOINC term is of: the local code.
      {"OBX5.F3.R1.C1", "LDL"},
      {"OBX5.F3.R1.C3", "99TSL"},
      {"OBX5.F5", "5.2"},
      {"OBX5.F6", "g/L"},
      // The CHD risk: a local code.
      {"OBX6.F3.R1.C1", "CHD"},
      {"OBX6.F3.R1.C2", "Coronary heart disease risk"},
      {"OBX6.F3.R1.C3", "99TSL"},
      {"OBX6.F5", "2.1"},
      {"OBX6.F11", "F"},
      {"SPM.F4.R1.C1", "CAPLB"},
  };
  std::vector<std::string> paths;
  for (const auto& field : fields)
    paths.push_back(field.path);
  paths.push_back("--count");
  paths.push_back("OBX");
  const std::vector<std::string> read = ReadBack(table.dir, message, paths);
  ASSERT_EQ(read.size(), std::size(fields) + 1) << message;
  for (std::size_t i = 0; i < std::size(fields); ++i)
    EXPECT_EQ(read[i], fields[i].value) << fields[i].path;
  EXPECT_EQ(read.back(), "6") << "one OBX per analyte the row has";
}

// A change of patient: the first patient's result withdrawn (W) under a control ID of its own,
// then the result under the new patient; every resend of a revision is the same message but its
// time, and the filler order number stays the result's.
TEST_F(OruMessageTest, ACorrectionWithdrawsTheResultFromTheFirstPatientThenSendsItUnderTheNext) {
  PatientAssignments assignments(table.db, {"nurse", "desk-1"});
  assignments.Assign({2}, anna);
  assignments.Assign({2}, wei);
  const std::vector<ResultRevision> revisions = ResultRevisions(table.db).After(0, 10);
  ASSERT_EQ(revisions.size(), 3u);
  const std::vector<std::string> paths = {"MSH.F10",  "PID.F3.R1.C1",  "OBR.F3.R1.C1",
                                          "OBR.F7",   "OBR.F25",       "OBX1.F11",
                                          "OBX1.F14", "OBX2.F3.R1.C1", "OBX2.F11"};
  const std::vector<std::vector<std::string>> expected = {
      {"f1le.2.1", "MRN|7&1", "f1le.2", "20261122", "F", "F", "20261122", "CHD", "X"},
      {"f1le.2.2", "MRN|7&1", "f1le.2", "20261122", "C", "W", "20261122", "CHD", "W"},
      {"f1le.2.3", "MRN-8", "f1le.2", "20261122", "F", "F", "20261122", "CHD", "X"},
  };
  for (std::size_t i = 0; i < revisions.size(); ++i)
    EXPECT_EQ(ReadBack(table.dir, Message(revisions[i]), paths), expected[i]) << i;

  const std::string sent = Message(revisions[1]);
  EXPECT_EQ(sent, Message(revisions[1]));
  now += 1;
  const std::string resent = Message(revisions[1]);
  EXPECT_EQ(resent.substr(resent.find("PID|")), sent.substr(sent.find("PID|")));
  EXPECT_NE(resent, sent) << "MSH-7 is when it was sent";

  // A row gone from the file, or a patient gone from the register, gives no message.
  table.db.Execute("DELETE FROM Result_Log WHERE fID = 2");
  EXPECT_FALSE(ReadResultToDeliver(table.db, revisions[0], "f1le"));
}

TEST(Hl7Text, DelimitersAndLineEndsAreEscapedAndEverythingElseKept) {
  EXPECT_EQ(Hl7Escaped("a|b^c~d\\e&f\rg\nh Müller 王"),
            "a\\F\\b\\S\\c\\R\\d\\E\\e\\T\\f\\X0D\\g\\X0A\\h Müller 王");
  test::TimeZone newYork("America/New_York");
  const TDateTime winter = *TryEncodeDate(2026, 1, 2) + *TryEncodeTime(3, 4, 5, 0);
  EXPECT_EQ(Hl7DateTime(winter), "20260102030405-0500");
  EXPECT_EQ(Hl7DateTime(winter, false), "20260102");
}

}  // namespace
}  // namespace tessel
