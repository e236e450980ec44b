// The workbook filler against the program's template and a template of another layout, read back
// with openpyxl, an independent reader.

#include "export/WorkbookFiller.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>

#include "support/TempDir.h"
#include "support/Workbook.h"

namespace tessel {
namespace {

namespace fs = std::filesystem;

const std::string kTemplate = std::string(APP_DIR) + "/data/template.xlsx";

using test::Parts;
using test::ReadParts;
using test::WriteParts;

// How each part is stored: method, compressed size and checksum.
std::map<std::string, std::tuple<int, zip_uint64_t, zip_uint32_t>> StoredParts(
    const std::string& path) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
  std::map<std::string, std::tuple<int, zip_uint64_t, zip_uint32_t>> stored;
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    zip_stat_t stat;
    // Reads an entry as the archive records it, without unpacking, so a part compressed anew is
    // likely to differ in size or method although its checksum is the same.
    zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
    stored[stat.name] = {stat.comp_method, stat.comp_size, stat.crc};
  }
  zip_discard(archive);
  return stored;
}

// Writes each text to its own row of column 1 and reads it back as a text cell. XML cannot hold
// most control characters, and the format writes them as _xHHHH_; a text that already looks like
// such an escape, as _x0041_ does, must therefore be escaped itself, or it would read back as A.
TEST(WorkbookFillerTest, AwkwardTextsReadBackAsTheyWereWritten) {
  const struct {
    const char* what;
    std::string written;
    std::string read;  // UTF-8
  } cases[] = {
      {"leading zeros", "007", "007"},
      {"a formula", "=1+1", "=1+1"},
      {"a number", "5.17", "5.17"},
      {"a date", "2014-01-07", "2014-01-07"},
      {"empty", "", ""},
      {"blanks at the ends", "  kept  ", "  kept  "},
      {"NUL, as meters send it", std::string("a\0b", 3), std::string("a\0b", 3)},
      {"other control characters", "\x01\x08\x0b\x0c\x1f\x7f", "\x01\x08\x0b\x0c\x1f\x7f"},
      {"tab, line feed, carriage return", "a\tb\nc\rd", "a\tb\nc\rd"},
      {"markup", "&<>\"' </t>", "&<>\"' </t>"},
      {"an escape of the format itself", "_x0041_ _x005f_", "_x0041_ _x005f_"},
      {"an escape's beginning before an escaped character", "_x0041\x01", "_x0041\x01"},
      {"an escape's beginning at the end", "_x0041", "_x0041"},
      {"an underscore before an escaped character", "_\x01_xyz_", "_\x01_xyz_"},
      {"UTF-8", "\xc2\xb5mol/L \xe4\xb8\xad", "\xc2\xb5mol/L \xe4\xb8\xad"},
      {"bytes that are not UTF-8: Latin-1", "\xb5mol/L \xff", "\xc2\xb5mol/L \xc3\xbf"},
      {"a long text", std::string(20000, 'x'), std::string(20000, 'x')},
      // A cell holds 32,767 characters, counted as UTF-16: one beyond them is cut, never half.
      {"a text beyond a cell's limit", std::string(100000, 'x'), std::string(32767, 'x')},
      {"a character of two units across the limit", std::string(32766, 'x') + "\xf0\x9f\x98\x80",
       std::string(32766, 'x')},
      {"a character of two units at the limit", std::string(32765, 'x') + "\xf0\x9f\x98\x80y",
       std::string(32765, 'x') + "\xf0\x9f\x98\x80"},
  };
  test::TempDir dir;
  const std::string out = dir.Dir() + "out.xlsx";
  WorkbookFiller workbook(kTemplate);
  workbook.ActivateSheet("Sheet1");
  int row = 2;
  for (const auto& c : cases) {
    workbook.SetCell(row, 1, c.written);
    // Written now and not after the loop, because row 2 must be finished before row 3 begins: the
    // calls run (2,1), (2,10), (3,1).
    if (row++ == 2) workbook.SetCell(2, 10, "last column");
  }
  // The last text went to row 21, so a step back to row 3 is refused. The refusal leaves the
  // workbook usable: the save below still gives the right cells.
  EXPECT_THROW(workbook.SetCell(3, 2, "back"), std::logic_error)
      << "below the template's rows, cells come in order";
  workbook.SaveAs(out, {});

  const test::SheetContents sheet = test::ReadSheet(out, "Sheet1");
  row = 2;
  for (const auto& c : cases) {
    // At gives a null pointer for a cell that is not in the sheet, so even the empty text has to
    // be there as a cell.
    const test::SheetCell* cell = sheet.At(row++, 1);
    ASSERT_NE(cell, nullptr) << c.what;
    EXPECT_EQ(cell->type, "s") << c.what << ": a text cell";
    EXPECT_EQ(cell->format, "@") << c.what << ": the column's text format";
    EXPECT_EQ(cell->value, c.read) << c.what;
  }
  EXPECT_EQ(sheet.At(2, 10)->value, "last column");
  // After the loop row is one past the last text: 20 texts fill rows 2 to 21, which makes A1:J21,
  // with J from the cell in column 10.
  EXPECT_EQ(sheet.dimension, "A1:J" + std::to_string(row - 1));
  const char* titles[] = {"ID",  "Date order", "Date", "Time",     "CHOL",
                          "HDL", "TRIG",       "LDL",  "CHOL/HDL", "CHD"};
  for (int column = 1; column <= 10; ++column) {
    const test::SheetCell* title = sheet.At(1, column);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->value, titles[column - 1]);
    EXPECT_TRUE(title->bold) << "row 1 keeps its style";
  }

  // Every part but the sheet is copied as the template stores it, not compressed again.
  auto before = StoredParts(kTemplate);
  auto after = StoredParts(out);
  // The sheet is the one part that may change. Equal maps also mean that no part was added or
  // lost, so the texts have to stand in the sheet itself and not in a new shared string table.
  before.erase("xl/worksheets/sheet1.xml");
  after.erase("xl/worksheets/sheet1.xml");
  EXPECT_EQ(before, after);
}

// Nothing may be taken from the usual layout: the relationship prefix is rel instead of r, the
// wanted sheet comes second, and its part has an unusual name that only the relationships give.
TEST(WorkbookFillerTest, ASheetFoundThroughTheRelationshipsIsMergedInOrder) {
  test::TempDir dir;
  Parts parts = ReadParts(kTemplate);
  parts["xl/workbook.xml"] =
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
      R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
      R"(xmlns:rel="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
      R"(<sheets><sheet name="Other" sheetId="1" rel:id="rId1"/>)"
      R"(<sheet name="Sheet1" sheetId="2" rel:id="rId3"/></sheets></workbook>)";
  // rId1 has a target relative to xl/, rId3 one from the package's root with a leading slash; both
  // forms must lead to the right part.
  parts["xl/_rels/workbook.xml.rels"] =
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
      R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
      R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
      R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
      R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/xl/results/data.xml"/>)"
      R"(</Relationships>)";
  // Rows 2 and 3 and the cells A4 and C4 are absent, so the filler has to insert before, between
  // and after what exists.
  parts["xl/results/data.xml"] =
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
      R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
      R"(<row r="1"><c r="A1" t="inlineStr"><is><t>title</t></is></c></row>)"
      R"(<row r="4"><c r="B4" t="inlineStr"><is><t>old</t></is></c>)"
      R"(<c r="D4"><v>42</v></c></row>)"
      R"(</sheetData></worksheet>)";
  std::string& types = parts["[Content_Types].xml"];
  types.insert(types.find("</Types>"),
               R"(<Override PartName="/xl/results/data.xml" ContentType="application/)"
               R"(vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)");
  const std::string layout = dir.Dir() + "layout.xlsx";
  WriteParts(layout, parts);

  WorkbookFiller workbook(layout);
  workbook.ActivateSheet("Sheet1");
  // Up to the template's last row, here 4, cells may come in any order: C4, B4, A4 and then A2
  // still end up sorted in the sheet.
  workbook.SetCell(4, 3, "between");
  workbook.SetCell(4, 2, "new");
  workbook.SetCell(4, 1, "first");
  workbook.SetCell(2, 1, "before row 4");
  workbook.SetCell(9, 2, "after");
  const std::string out = dir.Dir() + "out.xlsx";
  workbook.SaveAs(out, {});

  const test::SheetContents sheet = test::ReadSheet(out, "Sheet1");
  EXPECT_EQ(sheet.At(1, 1)->value, "title");
  EXPECT_EQ(sheet.At(2, 1)->value, "before row 4");
  EXPECT_EQ(sheet.At(4, 1)->value, "first");
  EXPECT_EQ(sheet.At(4, 2)->value, "new") << "an existing cell is replaced";
  EXPECT_EQ(sheet.At(4, 3)->value, "between");
  EXPECT_EQ(sheet.At(4, 4)->value, "42") << "a cell not written is kept";
  EXPECT_EQ(sheet.At(9, 2)->value, "after");
  // Spreadsheet programs want rows and cells in order.
  const std::string xml = ReadParts(out)["xl/results/data.xml"];
  std::size_t at = 0;
  for (const char* reference :
       {"\"A1\"", "\"A2\"", "\"A4\"", "\"B4\"", "\"C4\"", "\"D4\"", "\"B9\""}) {
    // Each search starts at the previous hit, so a reference that stands too early is not found.
    // The quotes keep "A1" from matching A10.
    const std::size_t next = xml.find(reference, at);
    EXPECT_NE(next, std::string::npos) << reference << " in order in " << xml;
    at = next == std::string::npos ? at : next;
  }
  EXPECT_EQ(test::ReadSheet(out, "Other").At(1, 1)->value, "ID") << "the other sheet is kept";
}

TEST(WorkbookFillerTest, WhatIsNotAWorkbookOrHasNoSheet1IsRefused) {
  test::TempDir dir;
  // The constructor itself refuses what it cannot use: no file, a file that is no zip, and a zip
  // without xl/workbook.xml.
  EXPECT_THROW(WorkbookFiller(dir.Dir() + "missing.xlsx"), NotAWorkbook);
  test::WriteFile(dir.Path() / "text.xlsx", "ID;Date\n");
  EXPECT_THROW(WorkbookFiller(dir.Dir() + "text.xlsx"), NotAWorkbook);
  Parts parts = ReadParts(kTemplate);
  parts.erase("xl/workbook.xml");
  WriteParts(dir.Dir() + "no-workbook.xlsx", parts);
  EXPECT_THROW(WorkbookFiller(dir.Dir() + "no-workbook.xlsx"), NotAWorkbook);

  parts = ReadParts(kTemplate);
  std::string& workbookXml = parts["xl/workbook.xml"];
  workbookXml.replace(workbookXml.find("\"Sheet1\""), 8, "\"Results\"");
  WriteParts(dir.Dir() + "renamed.xlsx", parts);
  // A missing sheet is noticed only in ActivateSheet, so building the object must still succeed
  // here.
  WorkbookFiller workbook(dir.Dir() + "renamed.xlsx");
  try {
    workbook.ActivateSheet("Sheet1");
    ADD_FAILURE() << "no sheet Sheet1";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()), "The workbook has no sheet \"Sheet1\"");
  }
}

TEST(WorkbookFillerTest, ASaveReplacesAFileWholeOrNotAtAll) {
  test::TempDir dir;
  const fs::path out = dir.Path() / "out.xlsx";
  test::WriteFile(out, "an older export");
  WorkbookFiller workbook(kTemplate);
  workbook.ActivateSheet("Sheet1");
  workbook.SetCell(2, 1, "new");
  workbook.SaveAs(out.string(), {});
  EXPECT_EQ(test::ReadSheet(out.string(), "Sheet1").At(2, 1)->value, "new");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1)
      << "nothing left beside it";

  try {
    workbook.SaveAs(dir.Dir() + "missing/out.xlsx", {});
    ADD_FAILURE() << "a folder that is not there";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()).rfind("Unable to write to " + dir.Dir() + "missing/", 0),
              0u)
        << error.what();
  }
}

// The rows are spooled where the user keeps temporary files, and a failure names the place.
TEST(WorkbookFillerTest, TheRowsAreSpooledInTmpdir) {
  test::TempDir dir;
  const char* saved = std::getenv("TMPDIR");
  const std::string before = saved ? saved : "";
  const std::string missing = dir.Dir() + "no such folder";
  ::setenv("TMPDIR", missing.c_str(), 1);
  // Building the object needs no temporary folder and stands outside the try; the spool file is
  // first made in ActivateSheet.
  WorkbookFiller workbook(kTemplate);
  try {
    workbook.ActivateSheet("Sheet1");
    ADD_FAILURE() << "spooled without a folder";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot write the workbook's temporary file in " +
                                             missing + ": No such file or directory");
  }
  before.empty() ? ::unsetenv("TMPDIR") : ::setenv("TMPDIR", before.c_str(), 1);
}

TEST(WorkbookFillerTest, AKillDuringASaveLeavesTheOldFileOrTheNewOneWhole) {
  test::TempDir dir;
  const std::string out = dir.Dir() + "out.xlsx";
  // Writes one row or many with the text first in A2, which later tells whose file is found.
  // Save("new", 10000) fills rows 2 to 10001 in all ten columns.
  const auto Save = [&](const std::string& first, int rows) {
    WorkbookFiller workbook(kTemplate);
    workbook.ActivateSheet("Sheet1");
    for (int row = 2; row < rows + 2; ++row) {
      workbook.SetCell(row, 1, row == 2 ? first : "LP-" + std::to_string(row));
      for (int column = 2; column <= 10; ++column)
        workbook.SetCell(row, column, "5.17mmol/L");
    }
    workbook.SaveAs(out, {});
  };
  Save("old", 1);
  constexpr int kRows = 10000;
  // The fixed seed repeats the same delays in each test run; where in the save a kill falls still
  // depends on the computer's speed.
  std::mt19937 random(11);
  std::uniform_int_distribution<int> killAfterMs(0, 120);
  for (int run = 0; run < 5; ++run) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, which runs no destructors, so it neither deletes the
    // parent's folder nor goes on with the tests. A kill before that skips the clean-up of the
    // save as well.
    if (child == 0) {
      Save("new", kRows);
      ::_exit(0);
    }
    ::usleep(static_cast<useconds_t>(killAfterMs(random)) * 1000);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // waitpid has returned, so the child is gone and nothing writes to the file while it is read.
    const test::SheetContents sheet = test::ReadSheet(out, "Sheet1");
    ASSERT_NE(sheet.At(2, 1), nullptr) << "run " << run;
    std::printf("run %d: %s file\n", run, sheet.At(2, 1)->value.c_str());
    if (sheet.At(2, 1)->value == "new") {
      ASSERT_NE(sheet.At(kRows + 1, 10), nullptr) << "run " << run << ": the new file is whole";
    } else {
      // Once one run has put the new file in place, later runs find that one, so "old" is possible
      // only before the first completed replacement.
      EXPECT_EQ(sheet.At(2, 1)->value, "old") << "run " << run;
      EXPECT_EQ(sheet.At(3, 1), nullptr) << "run " << run;
    }
  }
  // A save that runs to its end also removes the temporary files of killed ones, so one entry
  // remains.
  Save("last", 1);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1)
      << "what the killed saves left beside it is gone";
}

}  // namespace
}  // namespace tessel
