// libFuzzer target over the road of a result: framing, parsing and import into an encrypted
// database. Invariants, checked for every input:
//   - the framer loses and duplicates no byte: the records and what is left pending are the input
//     less the line breaks dropped in front of records;
//   - the records do not depend on how the input was split into chunks (whole, byte by byte, or
//     chunks of 1 to 128 bytes as the serial port delivers them);
//   - every stored value reads back from the database as it was written.
// Run by ./tessel test for about a minute; see the README to run it longer.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzStore.h"
#include "download/RecordImport.h"
#include "meter/RecordFramer.h"
#include "meter/RecordText.h"

namespace {

using namespace tessel;

using fuzz::Require;
using fuzz::Store;

struct Framed {
  std::vector<std::string> records;
  std::string damaged;  // the damaged parts, one after another
  std::string pending;
  bool operator==(const Framed&) const = default;
};

// The framer's rule applied to the whole stream at once: parts cut at the first end marker of
// either kind, line breaks before a part dropped, a part longer than a record damaged; an unended
// part longer than a record is damaged but for its last bytes, in which a marker may start.
Framed Reference(std::string_view data) {
  constexpr std::string_view kEnds[] = {{"\r\n\r\n", 4}, {"\r\n\0", 3}};
  Framed framed;
  std::size_t at = 0;
  while (true) {
    while (data.substr(at, 2) == "\r\n")
      at += 2;
    std::size_t end = std::string_view::npos;
    for (const std::string_view marker : kEnds) {
      const std::size_t found = data.find(marker, at);
      if (found != std::string_view::npos) end = std::min(end, found + marker.size());
    }
    if (end == std::string_view::npos) break;
    const std::string_view part = data.substr(at, end - at);
    if (part.size() > RecordFramer::kLongestRecord) {
      framed.damaged += part;
    } else {
      framed.records.emplace_back(part);
    }
    at = end;
  }
  std::string_view tail = data.substr(at);
  if (tail.size() > RecordFramer::kLongestRecord) {
    framed.damaged += tail.substr(0, tail.size() - 3);
    tail.remove_prefix(tail.size() - 3);
  }
  framed.pending = tail;
  return framed;
}

// Frames data in chunks whose sizes come from next(remaining).
template <typename NextSize>
Framed Frame(std::string_view data, NextSize next) {
  RecordFramer framer;
  TBufQuery queue;
  for (std::size_t at = 0; at < data.size();) {
    const std::size_t size = next(data.size() - at);
    framer.Receive(data.substr(at, size), queue);
    // Memory stays flat: what waits for an end is never more than a record and a chunk.
    Require(framer.Pending().size() <= RecordFramer::kLongestRecord + size);
    at += size;
  }
  Framed framed;
  framed.damaged = framer.TakeDamaged();
  for (std::string raw; PopRawRecord(queue, raw);)
    framed.records.push_back(raw);
  framed.pending = framer.Pending();
  return framed;
}

void CheckNothingLostOrDuplicated(std::string_view data, const Framed& framed) {
  std::size_t at = 0;
  const auto skipLineBreaks = [&] {
    while (data.substr(at, 2) == "\r\n")
      at += 2;
  };
  for (const auto& record : framed.records) {
    skipLineBreaks();
    Require(data.substr(at, record.size()) == record);
    at += record.size();
  }
  skipLineBreaks();
  Require(data.substr(at) == framed.pending);
}

void CheckStoredAsWritten(Store& store, const std::vector<TMeterRecord>& records) {
  TMeterRecordQuery queue;
  for (const auto& record : records)
    queue.Push(record);
  ImportCounters counters;
  ResultSet& results = store.results;
  const ImportReport report =
      ImportRecords(queue, {results, counters, [](const std::string&) {}, [] { return 46086.75; }});
  Require(!report.writeFailure);
  const std::size_t stored = results.Fields().size();
  std::vector<std::vector<FieldValue>> written;
  for (int row = 0; row < results.RecordCount(); ++row) {
    std::vector<FieldValue> values;
    for (std::size_t f = 0; f < stored; ++f)
      values.push_back(results.Value(row, static_cast<int>(f)));
    written.push_back(std::move(values));
  }
  Require(counters.ReceivedCount == results.RecordCount());
  results.Requery();
  Require(results.RecordCount() == static_cast<int>(written.size()));
  for (int row = 0; row < results.RecordCount(); ++row) {
    for (std::size_t f = 0; f < stored; ++f) {
      Require(results.Value(row, static_cast<int>(f)) == written[static_cast<std::size_t>(row)][f]);
    }
  }
  store.Empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static Store store;
  const std::string_view data(reinterpret_cast<const char*>(bytes), size);

  const Framed whole = Frame(data, [](std::size_t remaining) { return remaining; });
  Require(whole == Reference(data));
  if (whole.damaged.empty()) CheckNothingLostOrDuplicated(data, whole);
  Require(Frame(data, [](std::size_t) { return std::size_t{1}; }) == whole);
  std::uint32_t state = static_cast<std::uint32_t>(size) * 2654435761u + 1;
  Require(Frame(data, [&state](std::size_t remaining) {
            state = state * 1664525u + 1013904223u;
            return std::min<std::size_t>(remaining, state % 128 + 1);
          }) == whole);

  std::vector<TMeterRecord> records;
  for (const auto& raw : whole.records) {
    if (auto record = ParseRecordText(raw)) records.push_back(std::move(*record));
  }
  CheckStoredAsWritten(store, records);
  return 0;
}
