/*
 * Covers the settings file from text to disk: converting integers, looking up values, changing
 * single lines, and replacing the file as a whole. An IniFile reads its file when it is
 * constructed and answers from that reading; each write goes through to the disk. The tests
 * therefore compare both what the object returns and the exact bytes left behind, line ends
 * included. Unreadable or unwritable paths must raise an error that names the file and the reason.
 */
#include "shell/IniFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <stdexcept>

#include "shell/FileReplace.h"
#include "support/TempDir.h"

namespace tessel {
namespace {

TEST(ProfileInteger, ConvertsOnlyWholeTextsThatFit) {
  // An empty value means that the text is refused. Hexadecimal may fill all 32 bits, so $FFFFFFFF
  // wraps to -1, while $100000000 needs a 33rd bit and is refused. Decimal must fit the signed
  // range: 2147483647 passes and 2147483648 does not. A sign is allowed before the prefix but not
  // after it, as -$10 and 0x-5 show.
  const struct {
    const char* text;
    std::optional<std::int32_t> value;
  } cases[] = {
      {"0x10", 16},
      {"0X1f", 31},
      {"$10", 16},
      {"x10", 16},
      {"X10", 16},
      {"-$10", -16},
      {"+7", 7},
      {"-3", -3},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"$FFFFFFFF", -1},
      {"2147483648", {}},
      {"$100000000", {}},
      {"12abc", {}},
      {"", {}},
      {"0x", {}},
      {"-", {}},
      {"$", {}},
      {"0x-5", {}},
      {"1 2", {}},
      {"1.5", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ParseProfileInteger(c.text), c.value) << c.text;
}

class IniFileTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::filesystem::path path = dir.Path() / "APP.INI";
};

TEST_F(IniFileTest, ReadsNamesWithoutRegardToCaseAndTrimsValues) {
  // The Title under [other] comes first in the file, so a lookup that ignored sections would
  // return "wrong". The header with blanks inside its brackets must still match.
  test::WriteFile(path,
                  "[other]\r\nTitle=wrong\r\n[ appearance ]\r\n  TITLE  =  Clinic A  \r\n"
                  "Icon=\r\n[Comm]\r\nport = 0x10\r\nBaudRate=fast\r\n");
  const IniFile ini(path.string());
  EXPECT_EQ(ini.ReadString("APPEARANCE", "Title", "dflt"), "Clinic A");
  // A key that is present with nothing after the equals sign gives an empty text. The default is
  // for a missing key or section, as the next two lookups show.
  EXPECT_EQ(ini.ReadString("APPEARANCE", "Icon", "dflt"), "");
  EXPECT_EQ(ini.ReadString("APPEARANCE", "Logo", "dflt"), "dflt");
  EXPECT_EQ(ini.ReadString("MISSING", "Title", "dflt"), "dflt");
  EXPECT_EQ(ini.ReadInteger("COMM", "Port", 1), 16);
  // "fast" is no integer, so the caller's default is returned instead of an error.
  EXPECT_EQ(ini.ReadInteger("COMM", "BaudRate", 9600), 9600);
  EXPECT_EQ(ini.ReadInteger("COMM", "StopBit", 5), 5);
}

TEST_F(IniFileTest, ReadsAtMost2047Characters) {
  test::WriteFile(path, "[APPEARANCE]\nTitle=" + std::string(3000, 'T') + "\n");
  EXPECT_EQ(IniFile(path.string()).ReadString("APPEARANCE", "Title", ""), std::string(2047, 'T'));
}

TEST_F(IniFileTest, MissingFileReadsDefaultsAndIsNotCreated) {
  EXPECT_EQ(IniFile(path.string()).ReadInteger("COMM", "Port", 1), 1);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(IniFileTest, WritingKeepsEveryOtherLine) {
  test::WriteFile(path,
                  "; clinic settings\r\n[APPEARANCE]\r\nTitle=Clinic\r\n\r\n[comm]\r\nPORT=3\r\n"
                  "BaudRate=9600\r\n\r\n[Extra]\r\nKeep=me\r\n");
  IniFile ini(path.string());
  // The file has [comm] and PORT. The existing line must be found despite the case, or a second
  // section would be added.
  ini.WriteInteger("COMM", "Port", 12);
  ini.WriteInteger("LANGUAGE", "LanguageID", 1);
  ini.WriteString("APPEARANCE", "Icon", "Image\\A.ico");
  // The changed line takes the caller's spelling, Port, but the header stays [comm]. Icon goes in
  // after the last line of its section, before the blank line that separates it from the next. The
  // section that did not exist is added at the end.
  EXPECT_EQ(test::ReadFile(path),
            "; clinic settings\r\n[APPEARANCE]\r\nTitle=Clinic\r\nIcon=Image\\A.ico\r\n\r\n"
            "[comm]\r\nPort=12\r\nBaudRate=9600\r\n\r\n[Extra]\r\nKeep=me\r\n"
            "[LANGUAGE]\r\nLanguageID=1\r\n");
}

TEST_F(IniFileTest, InAFileOfLfEndsACrEndingAValueIsKept) {
  test::WriteFile(path, "[APPEARANCE]\nTitle=Clinic\r\n[COMM]\nPort=3\n");
  // Two rounds, because a carriage return added or dropped at each save would show up only on
  // repeating. The second round writes the value that is already there.
  for (int round = 0; round < 2; ++round)
    IniFile(path.string()).WriteInteger("COMM", "Port", 4);
  EXPECT_EQ(test::ReadFile(path), "[APPEARANCE]\nTitle=Clinic\r\n[COMM]\nPort=4\n");
  EXPECT_EQ(IniFile(path.string()).ReadString("APPEARANCE", "Title", ""), "Clinic");
}

// Where the settings file is not a file: a folder, a pipe, a link to nothing yet.
TEST_F(IniFileTest, ADestinationThatIsNoFileIsNamedOrWrittenThrough) {
  namespace fs = std::filesystem;
  // The link comes last on purpose: the checks after the loop look at what that case left at the
  // path.
  const struct {
    const char* what;
    std::function<void()> make;
    std::string reason;  // empty: written
  } cases[] = {
      {"a folder", [&] { fs::create_directory(path); }, "Is a directory"},
      {"a pipe", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, "Not a regular file"},
      {"a link to nothing yet",
       [&] { fs::create_symlink(dir.Path() / "settings" / "APP.INI", path); }, ""},
  };
  // The link's target folder must exist, since only the file itself is missing in that case.
  fs::create_directory(dir.Path() / "settings");
  for (const auto& c : cases) {
    // Clears the previous case's folder or pipe; a link would be removed without touching its
    // target.
    fs::remove_all(path);
    c.make();
    try {
      ReplaceFileContents(path.string(), "[COMM]\nPort=3\n");
      // Reached only when nothing was thrown, so a case that expects a reason fails here.
      EXPECT_EQ(c.reason, "") << c.what;
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()), "Unable to write to " + path.string() + ": " + c.reason)
          << c.what;
    }
  }
  EXPECT_TRUE(fs::is_symlink(path)) << "the link stays a link";
  EXPECT_EQ(test::ReadFile(dir.Path() / "settings" / "APP.INI"), "[COMM]\nPort=3\n");
}

TEST_F(IniFileTest, WritingCreatesTheFile) {
  IniFile ini(path.string());
  ini.WriteInteger("COMM", "Port", 5);
  EXPECT_EQ(ini.ReadInteger("comm", "port", 1), 5);
}

TEST_F(IniFileTest, RefusedWriteNamesTheFileAndTheReason) {
  const auto missing = dir.Path() / "no" / "APP.INI";
  // Constructing on a path whose folder is missing succeeds, as for any missing file. The error
  // belongs to the write.
  IniFile ini(missing.string());
  try {
    ini.WriteInteger("COMM", "Port", 5);
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()),
              "Unable to write to " + missing.string() + ": No such file or directory");
  }
  // Neither the missing folder nor a temporary copy may have been made on the way to the failure.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 0)
      << "nothing left behind";
}

// Defaults in place of a file that is there would key a new database with the public default.
TEST_F(IniFileTest, AFileThatCannotBeReadIsAnErrorNotTheDefaults) {
  std::filesystem::create_directory(path);  // there, but no file to read
  try {
    IniFile ini(path.string());
    FAIL() << "read";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()), "Unable to read " + path.string() + ": Is a directory");
  }
}

TEST_F(IniFileTest, TheFileIsReadOnce) {
  test::WriteFile(path, "[COMM]\nPort=7\n");
  const IniFile ini(path.string());
  std::filesystem::remove(path);
  EXPECT_EQ(ini.ReadInteger("COMM", "Port", 1), 7) << "every value from one reading";
}

TEST_F(IniFileTest, SavingKeepsOwnerAndModeAndFollowsALink) {
  namespace fs = std::filesystem;
  fs::create_directory(dir.Path() / "real");
  const fs::path real = dir.Path() / "real" / "APP.INI";
  test::WriteFile(real, "[DATABASE]\nPassword=secret\n");
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
  // Only root can give a file to another user, so the checks on ownership are left out for other
  // users.
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(real.c_str(), 65534, 65534), 0);
  }
  fs::create_symlink(real, path);
  // A file under the name a careless writer would use for its temporary copy.
  const fs::path victim = dir.Path() / "victim";
  test::WriteFile(victim, "untouched");
  // A writer that opened this fixed name would follow the link and overwrite the victim, which is
  // compared at the end.
  fs::create_symlink(victim, dir.Path() / "APP.INI.tmp");

  IniFile(path.string()).WriteInteger("COMM", "Port", 3);

  EXPECT_TRUE(fs::is_symlink(path)) << "the link stays a link";
  EXPECT_EQ(test::ReadFile(real), "[DATABASE]\nPassword=secret\n[COMM]\nPort=3\n");
  // The file holds a password, so a replacement with wider permissions would expose it to other
  // users.
  EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  struct stat info {};
  ASSERT_EQ(::stat(real.c_str(), &info), 0);
  if (root) {
    EXPECT_EQ(info.st_uid, 65534u) << "saving as root must not take the file from its user";
    EXPECT_EQ(info.st_gid, 65534u);
  }
  EXPECT_EQ(test::ReadFile(victim), "untouched");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path() / "real"), {}), 1)
      << "no temporary file left";
}

}  // namespace
}  // namespace tessel
