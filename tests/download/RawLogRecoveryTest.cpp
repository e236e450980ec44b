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

TEST(RawLogRecords, TheRecordsTheDriverParsedInTheirOrder) {
  const std::string a = Record("1", "2026-11-20", "187");
  const std::string b = "2026-11-21 09:40\r\nID: 2\r\nCHOL: 190 mg/dL\r\n\0"s;
  const std::string tooShort = "ID: 3\r\n\r\n";
  const auto records = RawLogRecords(RawLog({a, b, tooShort, a}));
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0], *ParseRecordText(a));
  EXPECT_EQ(records[1], *ParseRecordText(b));
  EXPECT_EQ(records[2], *ParseRecordText(a));
  EXPECT_TRUE(RawLogRecords("").empty());
}

TEST(RawLogRecords, RefusesAForeignOrTruncatedFile) {
  const std::string log =
      RawLog({Record("1", "2026-11-20", "187"), Record("2", "2026-11-20", "5")});
  const struct {
    std::string text, says;
  } cases[] = {
      {"[Settings]\r\nPort=1\r\n", "The file is no raw log of TesselHB: a hex pair was expected"},
      {log.substr(0, log.size() - 7), "The file is no raw log of TesselHB: the file ends inside"},
      {log.substr(0, log.rfind("0D 0A \r\n \r\n")), "The raw log is cut short"},
  };
  for (const auto& c : cases) {
    try {
      RawLogRecords(c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const BadRawLog& error) {
      EXPECT_EQ(std::string(error.what()).rfind(c.says, 0), 0u) << error.what();
    }
  }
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
  std::string columns;
  for (const FieldDef& field : ResultLogHisTable().fields)
    columns += (columns.empty() ? "" : ", ") + field.name;
  table.db.Execute("INSERT INTO Result_Log_His (" + columns + ") SELECT " + columns +
                   " FROM Result_Log WHERE fMeterID = ' 2'");
  table.db.Execute("DELETE FROM Result_Log WHERE fMeterID = ' 2'");

  const std::string log = RawLog({one, two, three, one, undated, otherDay});
  RawLogRecovery recovery = FindMissingRecords(log, table.db);
  EXPECT_EQ(recovery.logged, 6);
  EXPECT_EQ(recovery.undated, 1);
  EXPECT_EQ(Ids(recovery.missing), (std::vector<std::string>{"ID: 1", "ID: 3", "ID: 1"}))
      << "one of the two copies of one, three, and one of another day";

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
