/*
 * Checks the debug log against real files in a temporary folder, with scripted translations and a
 * recorder for what the user is told. A log is opened on a path, takes entries stamped with the
 * current or a given moment, and is closed; the tests then compare the bytes on disk with the
 * notices. Failures to open or write must show up as notices, not as exceptions.
 */
#include "shell/DebugLog.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "shell/DateTimeText.h"
#include "support/Scripted.h"
#include "support/TempDir.h"

namespace tessel {
namespace {

class DebugLogTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  test::MapTranslator translator;
  test::RecordingNotices notices;
  UserTexts texts{translator};
  std::string path = (dir.Path() / "CHOL.dbg").string();
};

TEST_F(DebugLogTest, EntriesEndInLineFeedCarriageReturnAndALineEnd) {
  DebugLog log(texts, notices);
  ASSERT_TRUE(log.DebugLogOpen(path));
  // Opening alone makes the file, before there is an entry to write.
  EXPECT_TRUE(std::filesystem::exists(path));
  // Date and time of day are added to form one moment. The stamp shows both parts, while the entry
  // below, with no time of day, is stamped 03/15/2014 without 00:00:00.
  log.WriteAt("abc", *TryEncodeDate(2014, 3, 14) + *TryEncodeTime(9, 5, 7, 0));
  log.WriteAt("midnight", *TryEncodeDate(2014, 3, 15));
  log.DebugLogClose();
  EXPECT_EQ(test::ReadFile(path), "03/14/2014 09:05:07:abc\n\r\r\n03/15/2014:midnight\n\r\r\n");

  DebugLog again(texts, notices);
  ASSERT_TRUE(again.DebugLogOpen(path));
  again.WriteAt("next run", *TryEncodeDate(2014, 3, 16));
  again.DebugLogClose();
  again.WriteAt("after the close", *TryEncodeDate(2014, 3, 16));
  EXPECT_TRUE(again.DebugLogOpened()) << "the flag is never reset";
  // The first 24 characters are the first run's stamp (19), a colon, abc and the line feed.
  // Finding them unchanged shows that reopening did not truncate the file.
  EXPECT_EQ(test::ReadFile(path).substr(0, 24), "03/14/2014 09:05:07:abc\n") << "appended";
  EXPECT_TRUE(notices.told.empty());
}

TEST_F(DebugLogTest, AMissingFolderIsMadeTheOwnersOnly) {
  const std::filesystem::path folder = dir.Path() / "Data";
  DebugLog log(texts, notices);
  EXPECT_TRUE(log.DebugLogOpen((folder / "CHOL.dbg").string()));
  EXPECT_EQ(std::filesystem::status(folder).permissions(), std::filesystem::perms::owner_all);
  EXPECT_TRUE(notices.told.empty());
}

TEST_F(DebugLogTest, UnopenableLogIsReportedWithItsReasonAndWritesNothing) {
  translator.texts = {{"Can't open the file ", "Datei nicht zu öffnen: "}};
  const std::string taken = (dir.Path() / "CHOL.dbg").string();
  // A folder under the log's own name makes the open fail for every user, root included, which a
  // file without write permission would not.
  std::filesystem::create_directory(taken);
  DebugLog log(texts, notices);
  EXPECT_FALSE(log.DebugLogOpen(taken));
  EXPECT_FALSE(log.DebugLogOpened());
  log.Write("lost");
  ASSERT_EQ(notices.told.size(), 1u);
  EXPECT_EQ(notices.told[0].text, "Can't open the file " + taken + ": Is a directory")
      << "the whole text is the key, so the translation of its first words does not apply";
  EXPECT_EQ(notices.told[0].kind, Notice::Kind::Error);
}

TEST_F(DebugLogTest, AFailedWriteIsSaidOnceWithItsReasonAndTheLogStaysOpen) {
  translator.texts = {{"Error in BugMessage", "Fehler beim Schreiben des Diagnoseprotokolls"}};
  DebugLog log(texts, notices);
  // This Linux device can be opened but refuses each write with ENOSPC, so the open succeeds and
  // the failure comes with the first entry.
  ASSERT_TRUE(log.DebugLogOpen("/dev/full"));
  log.Write("lost");
  log.Write("lost again");
  ASSERT_EQ(notices.told.size(), 1u) << "a full disk is said once, not for every entry";
  EXPECT_EQ(notices.told[0].text,
            "Fehler beim Schreiben des Diagnoseprotokolls: /dev/full: No space left on device");
  EXPECT_TRUE(log.DebugLogOpened());
}

TEST_F(DebugLogTest, TextsAreTranslatedWhereATranslationIs) {
  translator.texts = {{"Stop", "Stopp"}, {"Blank", "   "}};
  EXPECT_EQ(texts.LangText("Stop"), "Stopp");
  EXPECT_EQ(texts.LangText("Start"), "Start");
  EXPECT_EQ(texts.LangText("Blank"), "   ") << "blanks are a translation";
}

}  // namespace
}  // namespace tessel
