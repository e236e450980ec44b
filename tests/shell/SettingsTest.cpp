/*
 * Checks how the application's options are loaded from APP.INI in a folder and saved back to it.
 * Loading fills the whole option structure, putting a built-in default wherever the file, a key or
 * a usable value is missing. Saving writes just the language and the port, so a title changed in
 * memory is lost on the next load.
 */
#include "shell/Settings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/TempDir.h"

namespace tessel {
namespace {

TEST(Settings, NoFileGivesTheDefaults) {
  test::TempDir dir;
  TGlobalOption option;
  // A port other than the default shows that loading overwrites what the structure held: without a
  // file, 9 becomes 1.
  option.Comm.Port = 9;
  LoadAppSettings(dir.Dir(), option);
  EXPECT_EQ(option.Title, "VEXA Diabetes Management System");
  EXPECT_EQ(option.AboutTitle, "VEXA Diabetes Management System");
  EXPECT_EQ(option.IconFile, "Image\\VexaLogo.ico");
  EXPECT_EQ(option.LogoFile, "Image\\VexaLogo.bmp");
  EXPECT_EQ(option.BackgroundFile, "Image\\MainbkGround.jpg");
  EXPECT_EQ(option.Company, "VEXA LABS CO., LTD");
  EXPECT_EQ(option.LanguageID, 1);
  EXPECT_EQ(option.Comm.Port, 1);
  EXPECT_EQ(option.Comm.BaudRate, 9600);
  EXPECT_EQ(option.Comm.Parity, "None");
  EXPECT_EQ(option.Comm.ByteSize, "_8");
  EXPECT_EQ(option.Comm.StopBit, "_1");
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "APP.INI"));
}

TEST(Settings, TitleIsReadForBothCaptionsAndBadNumbersGiveDefaults) {
  test::TempDir dir;
  // Three values in one file: a title of 3000 characters that is cut to 2047, a language that is
  // no number and falls back to 1, and a hexadecimal port, where $10 gives 16.
  test::WriteFile(dir.Path() / "APP.INI", "[APPEARANCE]\nTitle=" + std::string(3000, 'x') +
                                              "\n[LANGUAGE]\nLanguageID=abc\n[COMM]\nPort=$10\n");
  TGlobalOption option;
  LoadAppSettings(dir.Dir(), option);
  EXPECT_EQ(option.Title, std::string(2047, 'x'));
  EXPECT_EQ(option.AboutTitle, option.Title);
  EXPECT_EQ(option.LanguageID, 1);
  EXPECT_EQ(option.Comm.Port, 16);
}

TEST(Settings, SavingWritesLanguageAndPortOnly) {
  test::TempDir dir;
  TGlobalOption option;
  option.Title = "not written";
  option.LanguageID = 1;
  option.Comm.Port = 4;
  SaveAppSettings(dir.Dir(), option);
  // Comparing the whole file proves that nothing else was saved. A new file gets CR LF line ends.
  EXPECT_EQ(test::ReadFile(dir.Path() / "APP.INI"),
            "[LANGUAGE]\r\nLanguageID=1\r\n[COMM]\r\nPort=4\r\n");

  TGlobalOption reread;
  LoadAppSettings(dir.Dir(), reread);
  EXPECT_EQ(reread.Comm.Port, 4);
  EXPECT_EQ(reread.Title, "VEXA Diabetes Management System");
}

TEST(Settings, BandsAreReadWhenTheyFitAndKeepTheirDefaultsOtherwise) {
  test::TempDir dir;
  TGlobalOption option;
  LoadAppSettings(dir.Dir(), option);
  // Each analyte has a fixed number of limits, here 2, 1, 3 and 4. A list from the file must have
  // the same count to be accepted.
  EXPECT_EQ(option.Bands.limits[0], (std::vector<double>{200, 240}));
  EXPECT_EQ(option.Bands.limits[1], (std::vector<double>{40}));
  EXPECT_EQ(option.Bands.limits[2], (std::vector<double>{150, 200, 500}));
  EXPECT_EQ(option.Bands.limits[3], (std::vector<double>{100, 130, 160, 190}));

  test::WriteFile(dir.Path() / "APP.INI",
                  "[BANDS]\nCHOL= 190 , 230.5\nHDL=abc\nTRIG=150,140,500\nLDL=100,130,160\n");
  LoadAppSettings(dir.Dir(), option);
  // Blanks around the numbers are ignored and fractions are kept.
  EXPECT_EQ(option.Bands.limits[0], (std::vector<double>{190, 230.5}));
  EXPECT_EQ(option.Bands.limits[1], (std::vector<double>{40})) << "no number";
  EXPECT_EQ(option.Bands.limits[2], (std::vector<double>{150, 200, 500})) << "not ascending";
  EXPECT_EQ(option.Bands.limits[3], (std::vector<double>{100, 130, 160, 190})) << "one too few";

  // Limits no chart can show keep the defaults too.
  test::WriteFile(dir.Path() / "APP.INI",
                  "[BANDS]\nCHOL=200,inf\nHDL=nan\nTRIG=150,200,1e308\nLDL=100,130,160,10000\n");
  LoadAppSettings(dir.Dir(), option);
  // The previous load had set 190 and 230.5. Getting 200 and 240 shows that a refused list brings
  // back the default, not the last accepted value.
  EXPECT_EQ(option.Bands.limits[0], (std::vector<double>{200, 240})) << "infinite";
  EXPECT_EQ(option.Bands.limits[1], (std::vector<double>{40})) << "not a number";
  // 1e308 is finite and ascending, so it is refused for its size alone. The LDL list below shows
  // that 10000 is still accepted.
  EXPECT_EQ(option.Bands.limits[2], (std::vector<double>{150, 200, 500})) << "absurd";
  EXPECT_EQ(option.Bands.limits[3], (std::vector<double>{100, 130, 160, 10000})) << "the highest";
}

}  // namespace
}  // namespace tessel
