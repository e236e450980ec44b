// libFuzzer target over reading a raw log back. Invariants, checked for every input:
//   - the input taken as the meter's byte stream, framed as the driver does and each raw record
//     dumped as the driver logs it, reads back as exactly the records the driver parsed, with
//     nothing damaged;
//   - that log cut short anywhere (a crash, a full disk) reads back as the records before the cut,
//     with at most the one cut said to be damaged, or is refused when the cut leaves not one line;
//   - the input taken as a raw log itself is read or refused, never more: its time is linear in
//     its size (a long line that is no dump took hours once), which -timeout watches.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzStore.h"
#include "download/RawLogRecovery.h"
#include "meter/HexDump.h"
#include "meter/RecordFramer.h"
#include "meter/RecordText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  using namespace tessel;
  using fuzz::Require;
  const std::string_view data(reinterpret_cast<const char*>(bytes), size);

  RecordFramer framer;
  TBufQuery raws;
  framer.Receive(data, raws);
  std::string log;
  std::size_t firstLine = 0;  // the length of the log's first line of pairs and of characters
  std::vector<TMeterRecord> parsed;
  for (std::string raw; PopRawRecord(raws, raw);) {
    log += HexDumpText(raw);
    if (firstLine == 0) {
      const std::size_t pairs = log.find("\r\n");
      firstLine = pairs == std::string::npos ? log.size() : log.find("\r\n", pairs + 2) + 2;
    }
    if (auto record = ParseRecordText(raw)) parsed.push_back(std::move(*record));
  }
  const RawLogContents whole = ReadRawLog(log);
  Require(whole.damaged.empty() && whole.records == parsed);

  const std::size_t cut = log.size() * (size % 101) / 100;
  if (cut > 0) {
    try {
      const RawLogContents cutShort = ReadRawLog(log.substr(0, cut));
      Require(cutShort.damaged.size() <= 1 && cutShort.records.size() <= parsed.size());
      for (std::size_t i = 0; i < cutShort.records.size(); ++i)
        Require(cutShort.records[i] == parsed[i]);
    } catch (const BadRawLog&) {
      Require(cut < firstLine);
    }
  }

  try {
    ReadRawLog(data);
  } catch (const BadRawLog&) {
  }
  return 0;
}
