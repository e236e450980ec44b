/*
 * Checks the conversion between calendar fields, day numbers and text. A TDateTime counts days
 * from 30 December 1899 with the time of day as its fraction, so date and time are encoded apart
 * and added. Texts follow the FormatSettings passed to each call, not the process locale.
 */
#include "shell/DateTimeText.h"

#include <gtest/gtest.h>

#include <clocale>

namespace tessel {
namespace {

// Takes valid fields only, as both optionals are dereferenced unchecked.
TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return *TryEncodeDate(y, mo, d) + *TryEncodeTime(h, mi, s, 0);
}

TEST(DateTime, EncodesCalendarDates) {
  EXPECT_EQ(*TryEncodeDate(1899, 12, 30), 0.0);
  EXPECT_EQ(*TryEncodeDate(2000, 1, 1), 36526.0);
  EXPECT_TRUE(TryEncodeDate(2024, 2, 29));
  EXPECT_FALSE(TryEncodeDate(2023, 2, 29));
  // 1900 divides by 100 but not by 400, so it is no leap year; 2000 is one.
  EXPECT_FALSE(TryEncodeDate(1900, 2, 29));
  EXPECT_TRUE(TryEncodeDate(2000, 2, 29));
  EXPECT_FALSE(TryEncodeDate(2026, 13, 1));
  EXPECT_FALSE(TryEncodeDate(2026, 1, 32));
  EXPECT_FALSE(TryEncodeDate(0, 1, 1));
  DateParts date;
  TimeParts time;
  // The added 999.6 ms round to 1000, which carries from 23:59:59 into 1 January 2011.
  DecodeDateTime(At(2010, 12, 31, 23, 59, 59) + 0.9996 / 86400, date, time);
  EXPECT_EQ(date.year, 2011) << "rounding to the millisecond carries into the next day";
  EXPECT_EQ(time.hour, 0);
}

TEST(DateTimeText, GeneralTextIgnoresTheUserLocale) {
  std::setlocale(LC_ALL, "de_DE.UTF-8");  // whether or not it exists here, nothing may follow it
  const FormatSettings settings;
  EXPECT_EQ(DateTimeToStr(At(2010, 12, 31, 14, 5, 9), settings), "12/31/2010 14:05:09");
  // A time of exactly midnight is left out of the text.
  EXPECT_EQ(DateTimeToStr(At(2010, 12, 31), settings), "12/31/2010");
  EXPECT_EQ(DateTimeToStr(At(2009, 3, 5, 8, 7, 6), settings), "03/05/2009 08:07:06");
  std::setlocale(LC_ALL, "C");
}

TEST(DateTimeText, PatternsAndDayNames) {
  FormatSettings settings;
  // Index 2 is Tuesday, so the names count from Sunday at 0.
  settings.shortDayNames[2] = "Di";
  const TDateTime tuesday = At(2026, 12, 15, 7, 4, 3);
  EXPECT_EQ(FormatDateTime("dd-mm-yy", tuesday, settings), "15-12-26");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:mm:ss", tuesday, settings), "2026-12-15 07:04:03")
      << "mm after an hour is the minute";
  EXPECT_EQ(FormatDateTime("ddd dddd d/m h:n:s", tuesday, settings), "Di Tuesday 15/12 7:4:3");
}

TEST(DateTimeText, ReadsTimeTexts) {
  FormatSettings settings;
  settings.timePMString = "nachm.";
  // With AM or PM the hour must be 1 to 12, and 12 AM is hour 0.
  const struct {
    const char* text;
    int hour, minute, second;  // -1: not a time
    int millisecond = 0;
  } cases[] = {
      {"14:05", 14, 5, 0},
      {"14:05:09", 14, 5, 9},
      {"2:05 PM", 14, 5, 0},
      {"PM 2:05", 14, 5, 0},
      {"12:30 AM", 0, 30, 0},
      {"12:30 pm", 12, 30, 0},
      {"2:05 nachm.", 14, 5, 0},
      {" 9 : 41 ", 9, 41, 0},
      {"7", 7, 0, 0},
      {"14:05:09.250", 14, 5, 9, 250},
      {"13:00 PM", -1, 0, 0},
      {"24:00", -1, 0, 0},
      {"14:60", -1, 0, 0},
      {"14:", -1, 0, 0},
      {"", -1, 0, 0},
      {"PM", -1, 0, 0},
      {"1:00 PM PM", -1, 0, 0},
      {"0:30 AM", -1, 0, 0},
      {"14:05x", -1, 0, 0},
      {"14.05", -1, 0, 0},
      {"10000", -1, 0, 0},
  };
  for (const auto& c : cases) {
    TDateTime time = -1;
    const bool read = TryStrToTime(c.text, time, settings);
    if (c.hour < 0) {
      EXPECT_FALSE(read) << c.text;
      continue;
    }
    ASSERT_TRUE(read) << c.text;
    // The tolerance is half a millisecond, written as a fraction of a day.
    EXPECT_NEAR(time, *TryEncodeTime(c.hour, c.minute, c.second, c.millisecond), 0.5 / 86400000)
        << c.text;
  }
}

}  // namespace
}  // namespace tessel
