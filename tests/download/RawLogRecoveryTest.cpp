/*
 * Tests reading records back out of the driver's hex-dumped raw log and finding those the database
 * lacks. Record texts are built, dumped with HexDumpText and joined, then cut or altered before
 * ReadRawLog sees them, so the expected line numbers follow from the dump's layout. The last test
 * runs FindMissingRecords against a real table, imports what it returns and asks again.
 */
#include "download/RawLogRecovery.h"

#include <gtest/gtest.h>

#include "meter/HexDump.h"
#include "meter/RecordText.h"
#include "store/Schema.h"
#include "store/Sqlite.h"
#include "support/ResultTable.h"

namespace tessel {
namespace {

using namespace std::string_literals;

// Five lines, the last one empty. Each takes two lines in the dump, hex then characters, so one
// record fills ten lines of a log.
std::string Record(const std::string& id, const std::string& date, const std::string& chol) {
  return date + " 08:05\r\nID: " + id + "\r\nCHOL: " + chol + " mg/dL\r\nHDL: 44 mg/dL\r\n\r\n";
}

// The raw log the driver writes for these raw records.
std::string RawLog(std::initializer_list<std::string> raws) {
  std::string log;
  for (const std::string& raw : raws)
    log += HexDumpText(raw);
  return log;
}

std::vector<std::string> Ids(const std::vector<TMeterRecord>& records) {
  std::vector<std::string> ids;
  for (const TMeterRecord& record : records)
    ids.push_back(record.IdLine);
  return ids;
}

TEST(ReadRawLog, TheRecordsTheDriverParsedInTheirOrder) {
  const std::string a = Record("1", "2026-11-20", "187");
  // The s suffix keeps the trailing NUL in the string; this record ends with it instead of an
  // empty line.
  const std::string b = "2026-11-21 09:40\r\nID: 2\r\nCHOL: 190 mg/dL\r\n\0"s;
  // Has no date line. It must yield neither a record nor a damage entry.
  const std::string tooShort = "ID: 3\r\n\r\n";
  const RawLogContents log = ReadRawLog(RawLog({a, b, tooShort, a}));
  ASSERT_EQ(log.records.size(), 3u);
  EXPECT_EQ(log.records[0], *ParseRecordText(a));
  EXPECT_EQ(log.records[1], *ParseRecordText(b));
  EXPECT_EQ(log.records[2], *ParseRecordText(a));
  EXPECT_TRUE(log.damaged.empty());
  EXPECT_TRUE(ReadRawLog("").records.empty());
}

// A write cut short by a full disk, with the next transfer appended after it: the record cut and
// the one whose first line was glued to it are lost, those after them read, and the place said.
TEST(ReadRawLog, ADamagedPartCostsItsRecordsAndReadingGoesOn) {
  const std::string r1 = Record("1", "2026-11-20", "187"), r2 = Record("2", "2026-11-20", "5"),
                    r3 = Record("3", "2026-11-21", "190"), r4 = Record("4", "2026-11-22", "191");
  const std::string cutDump = HexDumpText(r2);
  // 49 44 is "ID", so this is the offset where the hex of the record's second line begins.
  const std::size_t secondLine = cutDump.find("\r\n49 44") + 2;
  const struct {
    const char* where;
    std::size_t at;
  } cuts[] = {
      {"inside a pair", secondLine + 4},
      {"before the characters", cutDump.find("\r\n ", secondLine)},
      {"inside the characters", cutDump.find("\r\n ", secondLine) + 6},
  };
  for (const auto& cut : cuts) {
    const std::string log = RawLog({r1}) + cutDump.substr(0, cut.at) + RawLog({r3, r4});
    const RawLogContents read = ReadRawLog(log);
    EXPECT_EQ(Ids(read.records), (std::vector<std::string>{"ID: 1", "ID: 4"})) << cut.where;
    ASSERT_EQ(read.damaged.size(), 1u) << cut.where;
    EXPECT_EQ(read.damaged[0].rfind("lines 11 to ", 0), 0u) << read.damaged[0];
  }
  // The last record without its end.
  const std::string cutShort = RawLog({r1, r2});
  // Drops the dump of the closing empty line, leaving four of r2's five lines: 11 to 18.
  const RawLogContents end = ReadRawLog(cutShort.substr(0, cutShort.rfind("0D 0A \r\n \r\n")));
  EXPECT_EQ(Ids(end.records), std::vector<std::string>{"ID: 1"});
  EXPECT_EQ(end.damaged, std::vector<std::string>{"lines 11 to 18: the last record has no end"});
  const RawLogContents inLine = ReadRawLog(cutShort.substr(0, cutShort.size() - 7));
  EXPECT_EQ(Ids(inLine.records), std::vector<std::string>{"ID: 1"});
  EXPECT_EQ(inLine.damaged,
            std::vector<std::string>{"lines 11 to 19: the file ends inside a hex pair"});
}

TEST(ReadRawLog, RefusesAFileThatHoldsNoDump) {
  // Plain settings, a record that was never dumped, and words whose letters can pass for hex
  // digits but are not spaced pairs.
  for (const std::string& text :
       {"[Settings]\r\nPort=1\r\n"s, Record("1", "2026-11-20", "187"), "CHOL\r\nCAFE\r\n"s}) {
    try {
      ReadRawLog(text);
      ADD_FAILURE() << "accepted: " << text;
    } catch (const BadRawLog& error) {
      EXPECT_EQ(std::string(error.what()).rfind("The file is no raw log of TesselHB: ", 0), 0u)
          << error.what();
    }
  }
}

// Long lines that are no dump are read in linear time: this took hours.
TEST(ReadRawLog, ALongLineThatDepartsIsReadInOnePass) {
  std::string line;
  for (int i = 0; i < 2'000'000; ++i)
    line += "41 ";
  // The characters line does not match the two million 41 pairs before it, which shows only after
  // six million characters of hex.
  const std::string text = line + "0D 0A \r\n " + std::string(100, 'x') + "\r\n";
  EXPECT_THROW(ReadRawLog(text), BadRawLog);
}

TEST(FindMissingRecords, CountsCopiesInBothTablesAndSkipsWhatTheImportDrops) {
  test::ResultTable table;
  const std::string one = Record("1", "2026-11-20", "187");
  const std::string two = Record("2", "2026-11-20", "190");
  const std::string three = Record("3", "2026-11-21", "200");
  const std::string undated = Record("4", "2026-02-30", "210");
  const std::string otherDay = Record("1", "2026-11-21", "187");
  table.Import(one);
  table.Import(two);
  // The history counts as much as the result table.
  const std::string columns = HistoryColumns();
  // The copy must come before the delete, since it selects from Result_Log. The stored ID keeps
  // the space after the colon.
  table.db.Execute("INSERT INTO Result_Log_His (" + columns + ") SELECT " + columns +
                   " FROM Result_Log WHERE fMeterID = ' 2'");
  table.db.Execute("DELETE FROM Result_Log WHERE fMeterID = ' 2'");

  // Of six records, one is undated because 30 February does not exist, and two are matched by
  // stored copies, which leaves three missing.
  const std::string log = RawLog({one, two, three, one, undated, otherDay});
  RawLogRecovery recovery = FindMissingRecords(log, table.db);
  EXPECT_EQ(recovery.logged, 6);
  EXPECT_EQ(recovery.undated, 1);
  EXPECT_EQ(Ids(recovery.missing), (std::vector<std::string>{"ID: 1", "ID: 3", "ID: 1"}))
      << "one of the two copies of one, three, and one of another day";

  // Importing the second copy of one must add a row although an equal one is stored, or the
  // recount would still report it.
  TMeterRecordQuery queue;
  for (const TMeterRecord& record : recovery.missing)
    queue.Push(record);
  ImportCounters counters;
  ImportRecords(queue, {table.results, counters, [](const std::string&) {}});
  recovery = FindMissingRecords(log, table.db);
  EXPECT_TRUE(recovery.missing.empty()) << "once imported, nothing is missing";
}

}  // namespace
}  // namespace tessel
