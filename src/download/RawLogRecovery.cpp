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
template <typename Lines>
std::string Key(const std::string& meterId, double day, const std::string& time,
                const Lines& lines) {
  std::string key = meterId + '\0' + std::to_string(static_cast<long long>(day)) + '\0' + time;
  for (const auto& line : lines)
    key.append(1, '\0').append(line);
  return key;
}

std::optional<std::string> RecordKey(const TMeterRecord& record) {
  const auto date = RecordDate(record.DateText);
  if (!date) return std::nullopt;
  const std::string meterId = record.IdLine.empty() ? "NONE" : TextAfterLabel(record.IdLine, "ID:");
  return Key(meterId, std::floor(*date), record.TimeText, WholeLines(record));
}

}  // namespace

RawLogContents ReadRawLog(std::string_view log) {
  RawLogContents contents;
  HexDumpReader reader(log);
  RecordFramer framer;
  TBufQuery raws;
  const auto noteDamage = [&](std::size_t first, std::size_t last, const std::string& reason) {
    contents.damaged.push_back("lines " + std::to_string(first) + " to " + std::to_string(last) +
                               ": " + reason);
  };
  // While a damaged part is passed over: the bytes read since, after the line break that stood
  // before the damage, until the damaged record's end; where the part began, and why.
  std::optional<std::string> skipped;
  std::size_t damageLine = 0;
  std::string damageReason;
  std::size_t recordLine = 1;  // where the record the framer holds began
  std::string notALog;         // why the first line is no hex dump, if it is not
  while (!reader.AtEnd()) {
    const std::size_t line = reader.Line();
    std::string bytes;
    try {
      bytes = reader.NextLine();
    } catch (const NotAHexDump& error) {
      if (line == 1) notALog = error.what();
      if (!skipped) {
        damageLine = framer.Pending().empty() ? error.Line() : recordLine;
        damageReason = error.Reason();
      }
      // The damaged record's bytes read so far go; the next line of pairs may end it.
      framer.Clear();
      skipped = "\r\n";
      reader.SkipToNextPairs();
      continue;
    }
    if (skipped) {
      *skipped += bytes;
      const std::size_t end = std::min(skipped->find(std::string_view("\r\n\r\n", 4)),
                                       skipped->find(std::string_view("\r\n\0", 3)));
      if (end == std::string::npos) continue;
      const std::size_t after = end + (skipped->compare(end, 4, "\r\n\r\n") == 0 ? 4 : 3);
      noteDamage(damageLine, reader.Line() - 1, damageReason);
      bytes = skipped->substr(after);
      skipped.reset();
    }
    if (framer.Pending().empty()) recordLine = line;
    framer.Receive(bytes, raws);
  }
  // The driver logs whole records only: bytes left over were cut off the file's end.
  const std::size_t lastLine = reader.Line() - (!log.empty() && log.back() == '\n' ? 1 : 0);
  if (skipped) {
    noteDamage(damageLine, lastLine, damageReason);
  } else if (!framer.Pending().empty()) {
    noteDamage(recordLine, lastLine, "the last record has no end");
  }
  for (std::string raw; PopRawRecord(raws, raw);) {
    if (auto record = ParseRecordText(raw)) contents.records.push_back(std::move(*record));
  }
  // A log damaged at its start still holds the records after the damage; a text that begins as
  // no dump and holds none is another file.
  if (!notALog.empty() && contents.records.empty())
    throw BadRawLog("The file is no raw log of TesselHB: " + notALog + ".");
  return contents;
}

RawLogRecovery FindMissingRecords(std::string_view log, Database& db) {
  RawLogRecovery recovery;
  RawLogContents contents = ReadRawLog(log);
  recovery.damaged = std::move(contents.damaged);
  const std::vector<TMeterRecord>& records = contents.records;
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
