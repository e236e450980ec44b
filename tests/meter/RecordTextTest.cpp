/*
 * Checks how the text of one raw record becomes a TMeterRecord, first by its steps and then as a
 * whole. SplitText gives the lines, the first of which holds date, order tag and time;
 * NormalizeDate reorders the date, and LabelIndex picks the slot of each result line.
 * ParseRecordText joins these and gives nothing for a text of fewer than three lines.
 */
#include "meter/RecordText.h"

#include <gtest/gtest.h>

namespace tessel {
namespace {

using namespace std::string_literals;
using Items = std::vector<std::string>;

// A separator ends an item, so nothing follows the last one. A lone NUL after it is an item,
// though, which gives a record with the short ending its third line.
TEST(SplitText, KeepsEmptyItemsButNoEmptyLastOne) {
  EXPECT_EQ(SplitText("", "\r\n"), Items{});
  EXPECT_EQ(SplitText("a", "\r\n"), Items{"a"});
  EXPECT_EQ(SplitText("a\r\nb\r\n", "\r\n"), (Items{"a", "b"}));
  EXPECT_EQ(SplitText("a\r\n\r\n", "\r\n"), (Items{"a", ""}));
  EXPECT_EQ(SplitText("\r\na", "\r\n"), (Items{"", "a"}));
  EXPECT_EQ(SplitText("a\r\n\0"s, "\r\n"), (Items{"a", "\0"s}));
}

// The digits are taken by their places, whatever separates them and whatever follows the tenth
// character. "5-03-2026" has nine characters, so its places do not line up and it comes back as it
// was, as does a date with an unknown tag.
TEST(NormalizeDate, ReordersByPositionOnlyForKnownTags) {
  const struct {
    const char *date, *order, *result;
  } cases[] = {
      {"05-03-2026", "D-M-Y", "2026-03-05"}, {"03-05-2026", "M-D-Y", "2026-03-05"},
      {"05/03/2026", "d-m-y", "2026-03-05"}, {"05.03.2026xyz", "D-M-Y", "2026-03-05"},
      {"5-03-2026", "D-M-Y", "5-03-2026"},   {"05-03-2026", "DMY", "05-03-2026"},
      {"2026-03-05", "Y-M-D", "2026-03-05"}, {"2026-03-05", "", "2026-03-05"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NormalizeDate(c.date, c.order), c.result) << c.date << c.order;
}

// The numbers start at 1, one more than the place in the record's Lines. The colon belongs to the
// label, so "CHOL/HDL: 3.9" is not CHOL, and its HDL starts too far in to count as 2.
TEST(LabelIndex, LabelMustStartAtFirstOrSecondCharacter) {
  const struct {
    const char* line;
    int index;
  } cases[] = {
      {"CHOL: 5.17", 1}, {"HDL: 1.3", 2}, {"TRIG: 1.4", 3}, {"CHOL/HDL: 3.9", 4},
      {"LDL: 3.1", 5},   {"CHD: 2.0", 6}, {" CHOL: 5", 1},  {"  CHOL: 5", -1},
      {"xHDL: 1", 2},    {"CHOL 5", -1},  {"", -1},         {"chol: 5", -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LabelIndex(c.line), c.index) << c.line;
}

TEST(ParseRecordText, TakesDateTimeIdAndResultLines) {
  const auto record = ParseRecordText(
      "05-03-2026(d-m-y) 10:02 AM\r\nID: LP-1\r\nCHOL: 198 mg/dL\r\nHDL: 50\r\n  LDL: 9\r\n"
      "other\r\n \t \r\nHDL: 52 mg/dL\r\n CHD: NA\r\nCHOL/HDL: 3.8\r\n\r\n");
  ASSERT_TRUE(record);
  // The tag is kept as the meter wrote it, though the date is already reordered.
  EXPECT_EQ(record->DateOrder, "d-m-y");
  EXPECT_EQ(record->DateText, "2026-03-05");
  EXPECT_EQ(record->TimeText, "10:02 AM");
  EXPECT_EQ(record->IdLine, "ID: LP-1");
  EXPECT_EQ(record->Lines[0], "CHOL: 198 mg/dL");
  EXPECT_EQ(record->Lines[1], "HDL: 52 mg/dL") << "the later line wins";
  EXPECT_EQ(record->Lines[2], "");
  EXPECT_EQ(record->Lines[3], "CHOL/HDL: 3.8");
  EXPECT_EQ(record->Lines[4], "") << "two leading characters";
  // The leading blank is kept: lines are stored whole and not trimmed.
  EXPECT_EQ(record->Lines[5], " CHD: NA");
}

// The first blank parts date from time, and the time keeps all that follows, trailing blanks
// included. Without a blank all three fields stay empty. A tag counts only in brackets after the
// date; after "05-03-202" it is reported although the date is too short to reorder.
TEST(ParseRecordText, FirstLineEdgeCases) {
  const struct {
    const char* first;
    const char *order, *date, *time;
  } cases[] = {
      {"2026-03-05 09:41", "", "2026-03-05", "09:41"},
      {"(D-M-Y)05-03-2026 09:41", "", "(D-M-Y)05-03-2026", "09:41"},
      {"05-03-2026)D-M-Y( 09:41", "", "05-03-2026)D-M-Y(", "09:41"},
      {"05-03-202(D-M-Y) 09:41", "D-M-Y", "05-03-202", "09:41"},
      {"2026-03-05(Y-M-D) 9:41  ", "Y-M-D", "2026-03-05", "9:41  "},
      {" 2026-03-05 09:41", "", "", "2026-03-05 09:41"},
      {"2026-03-05", "", "", ""},
  };
  for (const auto& c : cases) {
    // Adds the ID line and a blank one, the fewest lines a record may have.
    const auto record = ParseRecordText(std::string(c.first) + "\r\nID\r\n\r\n");
    ASSERT_TRUE(record) << c.first;
    EXPECT_EQ(record->DateOrder, c.order) << c.first;
    EXPECT_EQ(record->DateText, c.date) << c.first;
    EXPECT_EQ(record->TimeText, c.time) << c.first;
  }
}

TEST(ParseRecordText, NeedsThreeLines) {
  EXPECT_FALSE(ParseRecordText("2026-03-05 09:41\r\n\r\n"));
  EXPECT_FALSE(ParseRecordText(""));
  // Lines without a known label do not make a record fail; their slots stay empty.
  const auto noResults = ParseRecordText("2026-03-05 09:41\r\nID: 7\r\n\r\n");
  ASSERT_TRUE(noResults);
  EXPECT_EQ(noResults->Lines[0], "");
  const auto shortEnd = ParseRecordText("2026-03-05 09:41\r\nID: 7\r\n\0"s);
  ASSERT_TRUE(shortEnd) << "the lone NUL is a blank third line";
  EXPECT_EQ(shortEnd->IdLine, "ID: 7");
}

}  // namespace
}  // namespace tessel
