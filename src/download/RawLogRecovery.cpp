#include "download/RawLogRecovery.h"

#include <cmath>
#include <map>
#include <optional>
#include <string>

#include "download/RecordImport.h"
#include "meter/HexDump.h"
#include "meter/RecordFramer.h"
#include "meter/RecordText.h"
#include "store/StoredResults.h"

namespace tessel {

namespace {

// The columns the import fills from a record, joined; nothing for a record it drops.
std::string Key(const std::string& meterId, double day, const std::string& time,
                const std::string (&lines)[5]) {
  std::string key = meterId + '\0' + std::to_string(static_cast<long long>(day)) + '\0' + time;
  for (const std::string& line : lines)
    key += '\0' + line;
  return key;
}

std::optional<std::string> RecordKey(const TMeterRecord& record) {
  const auto date = RecordDate(record.DateText);
  if (!date) return std::nullopt;
  const std::string lines[5] = {record.CholLine, record.HdlLine, record.TrigLine,
                                record.CholHdlLine, record.LdlLine};
  const std::string meterId = record.IdLine.empty() ? "NONE" : TextAfterLabel(record.IdLine, "ID:");
  return Key(meterId, std::floor(*date), record.TimeText, lines);
}

}  // namespace

std::vector<TMeterRecord> RawLogRecords(std::string_view log) {
  std::string bytes;
  try {
    bytes = HexDumpBytes(log);
  } catch (const NotAHexDump& error) {
    throw BadRawLog(std::string("The file is no raw log of TesselHB: ") + error.what() + ".");
  }
  RecordFramer framer;
  TBufQuery raws;
  framer.Receive(bytes, raws);
  // The driver logs whole records only: bytes left over were cut off the file's end.
  if (!framer.Pending().empty()) {
    throw BadRawLog("The raw log is cut short: its last record has no end.");
  }
  std::vector<TMeterRecord> records;
  for (std::string raw; raws.Pop(raw);) {
    if (auto record = ParseRecordText(raw)) records.push_back(std::move(*record));
  }
  return records;
}

RawLogRecovery FindMissingRecords(std::string_view log, Database& db) {
  RawLogRecovery recovery;
  const std::vector<TMeterRecord> records = RawLogRecords(log);
  recovery.logged = static_cast<int>(records.size());
  std::vector<std::optional<std::string>> keys;
  std::map<std::string, int> unmatched;  // copies in the log not yet found in the tables
  for (const TMeterRecord& record : records) {
    keys.push_back(RecordKey(record));
    if (keys.back()) {
      ++unmatched[*keys.back()];
    } else {
      ++recovery.undated;
    }
  }
  ForEachStoredResult(db, [&](const StoredResult& row) {
    if (!row.date) return;
    const auto found =
        unmatched.find(Key(row.meterId, std::floor(*row.date), row.timeText, row.lines));
    if (found != unmatched.end() && found->second > 0) --found->second;
  });
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (!keys[i]) continue;
    int& left = unmatched[*keys[i]];
    if (left > 0) {
      --left;
      recovery.missing.push_back(records[i]);
    }
  }
  return recovery;
}

}  // namespace tessel
