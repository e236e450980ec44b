/*
 * Checks the raw log's format in both directions and the file it is appended to. HexDumpText turns
 * bytes into lines of hex pairs, each followed by a line of the same characters; HexDumpBytes
 * reads such text back or throws NotAHexDump with the reason and line. Tlog appends dumps to a
 * file, and the last tests read that file back or make writing fail.
 */
#include "meter/HexDump.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "meter/Tlog.h"
#include "support/TempDir.h"

namespace tessel {
namespace {

using namespace std::string_literals;

// Each byte is two upper-case digits and a blank; below it stands the character between two
// blanks. CR LF ends both lines, a lone CR or NUL does not. Bytes after the last CR LF get pairs
// but no character line, as AB gives only "41 42 ".
TEST(HexDumpText, ByteExact) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"\r\n", "0D 0A \r\n \r\n"},
      {"ID\r\n\r\n", "49 44 0D 0A \r\n I  D  \r\n0D 0A \r\n \r\n"},
      {"AB", "41 42 "},
      {"A\0B\r\nC"s, "41 00 42 0D 0A \r\n A  \0  B  \r\n43 "s},
      {"\xff\r\r\n", "FF 0D 0D 0A \r\n \xff  \r  \r\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HexDumpText(c.in), c.out) << c.in;
}

TEST(HexDumpBytes, ReadsBackEveryDumpAndTheirSequence) {
  // Here 0A is followed by 0B and 0D by 0E, so no CR LF arises inside and all 256 values stand on
  // one line.
  std::string allBytes;
  for (int byte = 0; byte < 256; ++byte)
    allBytes += static_cast<char>(byte);
  const std::string records[] = {
      "",
      "\r\n",
      "A\r\n\0"s,
      "B\r\n\r\n",
      "lone\nfeed\rand return\r\n\r\n",
      allBytes + "\r\n" + allBytes + "\r\n\r\n",
  };
  std::string dumps, bytes;
  for (const std::string& record : records) {
    EXPECT_EQ(HexDumpBytes(HexDumpText(record)), record);
    // The dump of the record ending in NUL stops after "00 ", so the next dump goes on in that
    // line, while its character line shows only its own bytes. The reader must accept such a
    // shorter character line.
    dumps += HexDumpText(record);
    bytes += record;
  }
  EXPECT_EQ(HexDumpBytes(dumps), bytes);
}

TEST(HexDumpBytes, RefusesWhatIsNoDumpOrIsCutShort) {
  // Its first ten characters are "49 44 3A 2", which cuts the fourth pair in half.
  const std::string dump = HexDumpText("ID: 1\r\nCHOL: 5\r\n\r\n");
  const struct {
    std::string text, says;
  } cases[] = {
      {"Dear user,\r\nthis is a letter.\r\n", "a hex pair was expected (line 1)"},
      {dump.substr(0, 10), "the file ends inside a hex pair (line 1)"},
      {dump.substr(0, dump.find("I  D")), "the file ends inside a line (line 2)"},
      {"49 44 0D 0A \r\n I  X  \r\n", "the characters differ from the hex pairs (line 2)"},
      {"49 44 0D 0A \r\nI  D  \r\n", "the lines are not those of a hex dump (line 1)"},
      {"4a 0D 0A \r\n J  \r\n", "a hex pair was expected (line 1)"},
  };
  for (const auto& c : cases) {
    try {
      HexDumpBytes(c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const NotAHexDump& error) {
      EXPECT_EQ(error.what(), c.says) << c.text;
    }
  }
}

TEST(Tlog, AppendsDumpsWithNothingBetween) {
  test::TempDir dir;
  const std::string path = (dir.Path() / "CHOLRaw.txt").string();
  // A new Tlog for each write shows that opening an existing file appends to it.
  Tlog(path).Write("A\r\n\0"s, true);
  Tlog(path).Write("B\r\n\r\n", true);
  EXPECT_EQ(test::ReadFile(path), "41 0D 0A \r\n A  \r\n00 42 0D 0A \r\n B  \r\n0D 0A \r\n \r\n")
      << "after CR LF NUL the next dump continues the line of the 00 pair";
  Tlog(path).Write("plain", false);
  EXPECT_EQ(test::ReadFile(path).substr(test::ReadFile(path).size() - 5), "plain");
}

// A dump cut inside a record would stand before every later one: a full disk leaves the records
// written before whole and nothing of the one that did not fit.
TEST(Tlog, AFullDiskLeavesWholeDumpsOnly) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  test::TempDir dir;
  const std::string at = dir.Path().string();
  ASSERT_EQ(std::system(("mount -t tmpfs -o size=64k tmpfs " + at).c_str()), 0);
  // Unmounts on every way out, a failed assertion included. Declared after the folder and before
  // the log, it runs once the log is closed and before the folder is removed.
  const struct Unmount {
    std::string at;
    ~Unmount() { EXPECT_EQ(std::system(("umount -l " + at).c_str()), 0); }
  } unmount{at};
  std::string record = "2026-03-05 09:41\r\nID: LP-1\r\n";
  // The finished record has 714 bytes and its dump 4245, so 64 KiB holds at most 15 dumps, with
  // 1861 bytes left in which a sixteenth could be cut.
  while (record.size() < 700)
    record += "CHOL: 5.17 mmol/L\r\n";
  record += "\r\n";
  Tlog log(at + "/CHOLRaw.txt");
  int written = 0;
  try {
    // Counts only writes that returned; the one that throws is not expected in the file.
    for (; written < 1000; ++written)
      log.Write(record, true);
    FAIL() << "the disk never filled";
  } catch (const std::system_error& error) {
    EXPECT_EQ(error.code().value(), ENOSPC);
  }
  std::string expected;
  for (int i = 0; i < written; ++i)
    expected += record;
  EXPECT_EQ(HexDumpBytes(test::ReadFile(dir.Path() / "CHOLRaw.txt")), expected);
}

TEST(Tlog, UnwritableFileRaises) {
  test::TempDir dir;
  EXPECT_THROW(Tlog((dir.Path() / "missing" / "CHOLRaw.txt").string()), std::system_error);
}

}  // namespace
}  // namespace tessel
