/*
 * Feeds byte streams in different chunkings to a RecordFramer, which puts finished records into a
 * TBufQuery, then compares the drained records and the bytes still pending. A record ends at a
 * blank line or at a line break followed by NUL, and keeps that end marker; line breaks ahead of a
 * record are dropped. The cuts must depend on the bytes alone, so one stream is replayed whole,
 * byte by byte and in three pieces. A part that outgrows the longest record comes out through
 * TakeDamaged instead of the queue.
 */
#include "meter/RecordFramer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tessel {
namespace {

using namespace std::string_literals;

// Pops until PopRawRecord returns false, which leaves the queue empty, so a second call on the
// same queue returns only what arrived in between.
std::vector<std::string> Drain(TBufQuery& queue) {
  std::vector<std::string> records;
  for (std::string raw; PopRawRecord(queue, raw);)
    records.push_back(raw);
  return records;
}

struct FramingCase {
  const char* name;
  std::vector<std::string> chunks;
  std::vector<std::string> records;
  std::string pending;
};

TEST(RecordFramer, CutsRecordsAsTheMeterEndsThem) {
  // The s suffix keeps the bytes after a NUL: "A\r\n\0"s has four bytes, while a plain literal
  // would end at the NUL when made into a string.
  const std::vector<FramingCase> cases = {
      {"only line breaks", {"\r\n\r\n\r\n"s}, {}, ""},
      {"one record", {"A\r\nB\r\n\r\n"s}, {"A\r\nB\r\n\r\n"s}, ""},
      {"two records in one chunk", {"A\r\n\r\nB\r\n\r\n"s}, {"A\r\n\r\n"s, "B\r\n\r\n"s}, ""},
      {"split inside the terminator", {"A\r\nB\r"s, "\n\r"s, "\n"s}, {"A\r\nB\r\n\r\n"s}, ""},
      {"line breaks before and after", {"\r\n\r\nA\r\n\r\n\r\n\r\nB"s}, {"A\r\n\r\n"s}, "B"},
      {"short terminator", {"A\r\n\0"s}, {"A\r\n\0"s}, ""},
      {"a short terminator ends its own record",
       {"A\r\n\0B\r\n\r\n"s},
       {"A\r\n\0"s, "B\r\n\r\n"s},
       ""},
      {"line breaks after a short record are dropped", {"A\r\n\0\r\nB"s}, {"A\r\n\0"s}, "B"},
      {"two short records in one chunk", {"A\r\n\0B\r\n\0"s}, {"A\r\n\0"s, "B\r\n\0"s}, ""},
      {"short cut after full records", {"A\r\n\r\nB\r\n\0C"s}, {"A\r\n\r\n"s, "B\r\n\0"s}, "C"},
      {"a lone CR stays", {"\r"s}, {}, "\r"},
      {"every byte value kept", {"\xff\x01\0\x7f\r\n\r\n"s}, {"\xff\x01\0\x7f\r\n\r\n"s}, ""},
  };
  for (const auto& c : cases) {
    RecordFramer framer;
    TBufQuery queue;
    for (const auto& chunk : c.chunks)
      framer.Receive(chunk, queue);
    EXPECT_EQ(Drain(queue), c.records) << c.name;
    EXPECT_EQ(std::string(framer.Pending()), c.pending) << c.name;
  }
}

TEST(RecordFramer, AnySplitOfAStreamGivesTheSameRecords) {
  const std::string stream =
      "\r\n2026-03-05 09:41\r\nID: 1\r\nCHOL: 5.17\r\n\r\n\r\nX\r\n\0Y\r\n\0\r\n"
      "05-03-2026(D-M-Y) 10:02\r\nID: 2\r\n\r\n"s;
  RecordFramer whole;
  TBufQuery expectedQueue;
  whole.Receive(stream, expectedQueue);
  const auto expected = Drain(expectedQueue);
  // Blank line, NUL, NUL, blank line: four ends, and the spare line breaks after the first and
  // third records add none.
  ASSERT_EQ(expected.size(), 4u) << "NUL-ended records in one burst are cut apart";

  // Byte by byte, as a slow line delivers them.
  {
    RecordFramer framer;
    TBufQuery queue;
    for (const char c : stream)
      framer.Receive(std::string_view(&c, 1), queue);
    ASSERT_EQ(Drain(queue), expected) << "byte by byte";
  }

  // Both cuts may fall at either end or on the same place, so empty chunks are fed too.
  for (std::size_t first = 0; first <= stream.size(); ++first) {
    for (std::size_t second = first; second <= stream.size(); second += 3) {
      RecordFramer framer;
      TBufQuery queue;
      framer.Receive(stream.substr(0, first), queue);
      framer.Receive(stream.substr(first, second - first), queue);
      framer.Receive(stream.substr(second), queue);
      ASSERT_EQ(Drain(queue), expected) << "split at " << first << " and " << second;
      ASSERT_TRUE(framer.Pending().empty());
    }
  }
}

TEST(RecordFramer, ClearDropsPendingBytes) {
  RecordFramer framer;
  TBufQuery queue;
  framer.Receive("A\r\nB", queue);
  framer.Clear();
  // Had "A\r\nB" survived Clear, these bytes would complete it; alone they are only leading line
  // breaks.
  framer.Receive("\r\n\r\n", queue);
  EXPECT_TRUE(Drain(queue).empty());
  EXPECT_TRUE(framer.Pending().empty());
}

TEST(RecordFramer, APartLongerThanARecordIsDamagedAndTheFramerStaysSmall) {
  // A megabyte without an end (line noise, a meter gone wrong), in the driver's chunks, then a
  // good record.
  const std::string noise = std::string(1 << 20, 'x') + "\r\n\r\n";
  const std::string record = "A\r\nB\r\n\r\n";
  const std::string stream = noise + record;
  RecordFramer framer;
  TBufQuery queue;
  std::size_t held = 0;
  for (std::size_t at = 0; at < stream.size(); at += 128) {
    framer.Receive(std::string_view(stream).substr(at, 128), queue);
    held = std::max(held, framer.Pending().size());
  }
  // Pending is measured after each Receive, so it may pass the limit by one chunk.
  EXPECT_LE(held, RecordFramer::kLongestRecord + 128);
  EXPECT_EQ(Drain(queue), std::vector<std::string>{record});
  EXPECT_EQ(framer.TakeDamaged(), noise) << "the whole part, its end marker with it";
  // The first call handed the damaged bytes over and left none behind.
  EXPECT_EQ(framer.TakeDamaged(), "");
  framer.Receive(stream, queue);
  EXPECT_EQ(Drain(queue), std::vector<std::string>{record}) << "in one chunk, alike";
  EXPECT_EQ(framer.TakeDamaged(), noise);

  // A record of the longest size is still one.
  const std::string longest = std::string(RecordFramer::kLongestRecord - 4, 'y') + "\r\n\r\n";
  // The end marker counts towards the size: kLongestRecord - 4 letters and 4 bytes of line breaks
  // reach the limit exactly.
  framer.Receive(longest, queue);
  EXPECT_EQ(Drain(queue), std::vector<std::string>{longest});
}

}  // namespace
}  // namespace tessel
