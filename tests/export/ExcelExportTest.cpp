// The Export Excel command over a real encrypted database, the program's template and a scripted
// save dialog; the workbooks are read back with openpyxl.

#include "export/Exporter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>

#include "export/ExportTexts.h"
#include "shell/AppPaths.h"
#include "shell/Settings.h"
#include "store/DataModule.h"
#include "store/Schema.h"
#include "support/ProgramFolder.h"
#include "support/Scripted.h"
#include "support/Workbook.h"

namespace tessel {
namespace {

namespace fs = std::filesystem;

// Tests that need a different template write a changed copy into their temporary folder and leave
// this file as it is.
const std::string kTemplate = std::string(APP_DIR) + "/data/template.xlsx";

TEST(ExportTextsTest, BracketTextAndDateOrder) {
  // Day 07, month 01 and year 14 all differ, so a mixed-up order cannot go unnoticed.
  const TDateTime january7 = *TryEncodeDate(2014, 1, 7);
  const struct {
    const char* display;
    const char* order;
    const char* date;
  } cases[] = {
      {"07-01-14 (D-M-Y)", "D-M-Y", "07-01-14"},
      {"01-07-14 (M-D-Y)", "M-D-Y", "01-07-14"},
      {"14-01-07 (Y-M-D)", "Y-M-D", "14-01-07"},
      {"14-01-07", "", "14-01-07"},          // no brackets
      {"14-01-07 )D-M-Y(", "", "14-01-07"},  // ")" before "("
      {"(d-m-y)", "d-m-y", "07-01-14"},      // any letter case
      {"() (D-M-Y)", "", "14-01-07"},        // the first pair counts
  };
  for (const auto& c : cases) {
    // The order is the text between the first "(" and a ")" after it. Where that is empty,
    // FormatDateByOrder falls back to year first, so "() (D-M-Y)" gives "14-01-07" although a
    // usable order follows later.
    EXPECT_EQ(GetBracketText(c.display), c.order) << c.display;
    EXPECT_EQ(FormatDateByOrder(GetBracketText(c.display), january7), c.date) << c.display;
  }
  const TDateTime when = *TryEncodeDate(2014, 1, 7) + *TryEncodeTime(15, 30, 5, 0);
  // The names the dialog proposes carry no extension; it is added after the user has chosen. Both
  // use the 24-hour clock and two digits for each part after the year.
  EXPECT_EQ(FirstExportName(when), "OCHOL_2014_01_07_15_30_05");
  EXPECT_EQ(SecondExportName(when), "OCHOL2014-01-07 15_30_05");
}

// Answers the save dialog from a script and records how it was set up.
class ScriptedDialog : public SaveDialog {
 public:
  std::optional<std::string> Execute(const SaveDialogSetup& setup) override {
    // Recorded before the answer is looked up, so a cancelled dialog counts too.
    setups.push_back(setup);
    // A script that has run out means Cancel, which keeps a repeated dialog from looping forever.
    if (answers.empty()) return std::nullopt;
    auto answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::deque<std::optional<std::string>> answers;
  std::vector<SaveDialogSetup> setups;
};

// Records what the export tells and asks; the overwrite questions are answered from a script,
// then with the last answer.
class RecordingExportView : public ExportView {
 public:
  void ShowBusy(bool value) override { busy.push_back(value); }
  void ShowCurrentRow(int row) override { rows.push_back(row); }
  Overwrite AskOverwrite(const std::string& question) override {
    said.push_back(question);
    asked.push_back(question);
    // The deque must not be empty here, since front() would then be undefined. The last answer is
    // never popped, so a test that replaces the script has to supply at least one.
    const Overwrite answer = answers.front();
    if (answers.size() > 1) answers.pop_front();
    return answer;
  }
  void Tell(Notice notice) override {
    // The text is copied before the notice is moved away in the next line.
    said.push_back(notice.text);
    told.push_back(std::move(notice));
  }
  // Leaves busy, rows and the scripted answers alone. A test that compares busy over several
  // exports has to clear it itself.
  void Clear() {
    said.clear();
    told.clear();
    asked.clear();
  }

  std::vector<bool> busy;
  std::vector<int> rows;
  std::vector<std::string> said;  // notices and questions, in order
  std::vector<Notice> told;
  std::vector<std::string> asked;
  std::deque<Overwrite> answers{Overwrite::Yes};
};

// A test normally calls AddResults() and then Open(), because the query shows the rows present
// when it was opened. Rows added later need a Requery(). The exporter is declared last and is
// therefore destroyed before the data module, dialog and view it works with.
class ExcelExportTest : public ::testing::Test {
 protected:
  ExcelExportTest() {
    // Has to exist before Open(), which loads the settings from this folder.
    test::WriteFile(dir.Path() / "APP.INI", "[COMM]\nPort=5\n");
    paths = ComputeAppPaths(dir.Dir() + "TesselHB", PathStyle::Posix);
  }

  // Results of patient -1000 on 7 January 2014, one for each date order in turn.
  void AddResults(int count) {
    // A connection of its own that ends with this call, separate from the one the data module
    // opens.
    Database db(folder.DbPath(), folder.kKey);
    const char* orders[] = {"D-M-Y", "M-D-Y", "Y-M-D"};
    for (int i = 0; i < count; ++i) {
      // Row i = 4, for example, gets the meter ID "004", the order "M-D-Y" (4 % 3 is 1) and the
      // time "09:44". Each call starts again at "000". CHOL and HDL use different units on purpose
      // of the check, and TRIG has a flag but no value.
      db.Execute(
          "INSERT INTO Result_Log (fPatientID, fMeterID, fDate, fDateTime_String, fTime_String, "
          "fCHOL_v, fCHOL_Unit, fHDL_v, fHDL_Unit, fTRIG_Flag, fLDL_v, fLDL_Unit, fCHOL_HDL_v, "
          "fCHD_s) VALUES (-1000, '00" +
          std::to_string(i) + "', '2014-01-07 00:00:00.000', '" + orders[i % 3] + "', '09:4" +
          std::to_string(i % 10) +
          "', 5.17, 'mmol/L', 52, 'mg/dL', 'NA', 3.19, 'mmol/L', 3.9, '2.1')");
    }
  }

  void Open() {
    // The order matters: the settings must be loaded before the data module is built with them,
    // and the exporter needs the module's log. Its clock is a callback that reads the member now
    // at the time of the call, which fixes the proposed file names.
    LoadAppSettings(paths.AppDir, option);
    dm = std::make_unique<TDM>(paths, texts, view, option, op);
    ASSERT_TRUE(dm->DataModuleCreate());
    exporter = std::make_unique<Exporter>(texts, dm->Log(), kTemplate, ResultColumns::Make(texts),
                                          paths.OwnFiles(), dialog, view, [this] { return now; });
  }

  std::vector<std::string> Messages() const { return view.said; }

  std::string DebugLogText() const {
    return test::ReadFile(dir.Path() / "VEXADATA" / "Data" / "CHOL.dbg");
  }

  test::ProgramFolder folder;
  test::TempDir& dir = folder.dir;
  AppPaths paths;
  test::MapTranslator translator;
  UserTexts texts{translator};
  TGlobalOption option;
  TOperator op;
  std::unique_ptr<TDM> dm;
  ScriptedDialog dialog;
  RecordingExportView view;
  TDateTime now = *TryEncodeDate(2014, 1, 7) + *TryEncodeTime(15, 30, 5, 0);
  std::unique_ptr<Exporter> exporter;
};

TEST_F(ExcelExportTest, TenResultsFillRowsTwoToElevenAsTheGridShowsThem) {
  AddResults(10);
  Open();
  const std::string out = dir.Dir() + "results.xlsx";
  dialog.answers = {out};
  // The last argument tells whether results are being received at the moment; true would refuse
  // the export.
  exporter->Run(ExportFormat::Workbook, dm->qryCheckDataEntry, false);

  ASSERT_EQ(dialog.setups.size(), 1u);
  EXPECT_EQ(dialog.setups[0].filter, "Excel File");
  EXPECT_EQ(dialog.setups[0].pattern, "*.xlsx");
  EXPECT_EQ(dialog.setups[0].title, "Export to Excel File");
  EXPECT_EQ(dialog.setups[0].fileName, "OCHOL_2014_01_07_15_30_05");
  EXPECT_EQ(Messages(), std::vector<std::string>{"Export to Excel finished!"});
  EXPECT_EQ(view.busy, (std::vector<bool>{true, false}));
  EXPECT_EQ(view.rows, std::vector<int>{9}) << "the grid follows the walk once, to its end";

  const test::SheetContents sheet = test::ReadSheet(out, "Sheet1");
  // Ten columns, A to J, and eleven rows: row 1 lies above the results, and result 0 goes to row
  // 2.
  EXPECT_EQ(sheet.dimension, "A1:J11");
  const ResultSet& results = dm->qryCheckDataEntry;
  const char* dates[] = {"07-01-14", "01-07-14", "14-01-07"};
  // The two gaps are the date order and the date. Both are derived from fDate_cal rather than
  // copied from a field of their own, so they are compared separately in the loop.
  const char* fields[] = {"fMeterID", nullptr,     nullptr,    "fTime_String", "fChol_cal",
                          "fHdl_cal", "fTrig_Cal", "fLdl_Cal", "fCholDivHdl",  "fCHD_s"};
  for (int row = 0; row < 10; ++row) {
    const std::string order = GetBracketText(AsString(results.Value(row, "fDate_cal")));
    EXPECT_EQ(sheet.At(row + 2, 2)->value, order) << row;
    EXPECT_EQ(sheet.At(row + 2, 3)->value, dates[row % 3]) << row;
    for (int column = 1; column <= 10; ++column) {
      const test::SheetCell* cell = sheet.At(row + 2, column);
      ASSERT_NE(cell, nullptr) << row << ", " << column;
      // "s" marks a text cell. Stored as a number, the meter ID "000" would turn into 0.
      EXPECT_EQ(cell->type, "s");
      if (fields[column - 1]) {
        EXPECT_EQ(cell->value, AsString(results.Value(row, fields[column - 1])))
            << row << ", " << column;
      }
    }
  }
  EXPECT_EQ(sheet.At(2, 1)->value, "000") << "leading zeros stay";
  EXPECT_EQ(sheet.At(2, 5)->value, "5.17mmol/L");
  EXPECT_EQ(sheet.At(2, 7)->value, "NA");
  // Nothing may follow the tenth result in row 11.
  EXPECT_EQ(sheet.At(12, 1), nullptr);
}

// The window's exports write by the same rules as tesselctl: another user's link is not followed,
// and the program's own files are never replaced, each said with its reason.
TEST_F(ExcelExportTest, AnotherUsersLinkOrTheDatabaseIsRefusedWithTheReason) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a link of another user needs root";
  AddResults(1);
  Open();
  const fs::path victim = dir.Path() / "victim.xlsx";
  test::WriteFile(victim, "theirs");
  const fs::path link = dir.Path() / "results.xlsx";
  fs::create_symlink(victim, link);
  // lchown changes the owner of the link itself; chown would follow it and change the victim file.
  // As the test runs as root here, any other user ID makes the link a stranger's.
  ASSERT_EQ(::lchown(link.c_str(), 65534, 65534), 0);
  const std::string database = paths.DatabaseFile();
  // Kept so that the end of the test can show the database unchanged byte for byte.
  const std::string before = test::ReadFile(database);
  const struct {
    std::string chosen, reason;
  } cases[] = {
      {link.string(), "It is a symbolic link of another user, which is not followed"},
      {database, "It is the program's own file " + database + ", which an export never replaces"},
  };
  for (const auto& c : cases) {
    view.Clear();
    dialog.answers = {c.chosen};
    // The view answers Yes by default, so agreeing to overwrite does not lift the refusal. The
    // last notice has to be the error.
    exporter->Run(ExportFormat::Workbook, dm->qryCheckDataEntry, false);
    ASSERT_FALSE(view.told.empty());
    EXPECT_EQ(view.told.back().text, "Unable to write to " + c.chosen + ": " + c.reason);
    EXPECT_EQ(view.told.back().kind, Notice::Kind::Error);
  }
  EXPECT_EQ(test::ReadFile(victim), "theirs");
  EXPECT_EQ(test::ReadFile(database), before);
}

// The first run has no rows and the second has no rows while receiving. The second message shows
// that receiving is checked before the missing rows.
TEST_F(ExcelExportTest, NothingHappensWhileReceivingWithoutRowsOrWhenCancelled) {
  Open();
  exporter->Run(ExportFormat::Workbook, dm->qryCheckDataEntry, false);
  exporter->Run(ExportFormat::Workbook, dm->qryCheckDataEntry, true);
  EXPECT_EQ(Messages(),
            (std::vector<std::string>{"No Records!",
                                      "Please stop receiving first before you export the data!"}));
  EXPECT_TRUE(dialog.setups.empty()) << "no dialog";

  AddResults(1);
  // The row came in through another connection, so the open query does not show it until it is run
  // again.
  dm->qryCheckDataEntry.Requery();
  view.Clear();
  exporter->Run(ExportFormat::Workbook, dm->qryCheckDataEntry,
                false);  // the script has no answer: the dialog is cancelled
  EXPECT_EQ(dialog.setups.size(), 1u);
  EXPECT_TRUE(view.told.empty());
  // The busy state begins only once a file name has been chosen.
  EXPECT_TRUE(view.busy.empty());
  // Counting the folder's entries also catches a temporary file left behind under an unexpected
  // name.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 3)
      << "APP.INI, the portable marker and VEXADATA only";
}

TEST_F(ExcelExportTest, AnExistingFileIsOverwrittenOnlyAfterYes) {
  AddResults(2);
  Open();
  const std::string out = dir.Dir() + "results.xlsx";
  test::WriteFile(out, "an earlier export");

  // No: the dialog comes again with the second name; Cancel there ends it.
  view.answers = {ExportView::Overwrite::No, ExportView::Overwrite::Cancel};
  // The script picks the same existing file both times, ignoring the second proposal, so the
  // question has to come twice.
  dialog.answers = {out, out};
  exporter->Run(ExportFormat::Workbook, dm->qryCheckDataEntry, false);
  ASSERT_EQ(dialog.setups.size(), 2u);
  EXPECT_EQ(dialog.setups[1].fileName, "OCHOL2014-01-07 15_30_05");
  ASSERT_EQ(view.asked.size(), 2u);
  EXPECT_EQ(view.asked[0], out + " already exists, do you want to overwrite this file?");
  EXPECT_TRUE(view.told.empty());
  EXPECT_EQ(test::ReadFile(out), "an earlier export");

  // Yes: overwritten without a further question.
  view.Clear();
  // The Cancel above is still in the script, because the last answer is kept, so it has to be
  // replaced.
  view.answers = {ExportView::Overwrite::Yes};
  dialog.answers = {out};
  exporter->Run(ExportFormat::Workbook, dm->qryCheckDataEntry, false);
  EXPECT_EQ(Messages(),
            (std::vector<std::string>{out + " already exists, do you want to overwrite this file?",
                                      "Export to Excel finished!"}));
  // Row 3 holds the second result. Reading it also proves that the plain text written above has
  // become a workbook.
  EXPECT_EQ(test::ReadSheet(out, "Sheet1").At(3, 1)->value, "001");
}

// Which file a chosen name writes, and that the in-use check and the question look at that file.
TEST_F(ExcelExportTest, TheFileWrittenEndsInXlsxAndIsTheOneChecked) {
  AddResults(1);
  Open();
  test::WriteFile(dir.Path() / "kept.xlsx", "an earlier export");
  test::WriteFile(dir.Path() / "busy.xlsx", "open elsewhere");
  // The marker alone counts as "in use", even when it is empty. Its name is built from the full
  // file name, extension included.
  test::WriteFile(dir.Path() / ".~lock.busy.xlsx#", "");
  // ".xlsx" is added only to a name without an extension: "clinic results" gets it, "notes.txt"
  // stays as it is and still receives a workbook. For "kept" and "busy" the messages show that the
  // extension is added before the checks, as only the files with it exist.
  const struct {
    std::string chosen;
    std::string written;  // empty: nothing is written
    std::vector<std::string> messages;
  } cases[] = {
      {"OCHOL_2014_01_07_15_30_05",
       "OCHOL_2014_01_07_15_30_05.xlsx",
       {"Export to Excel finished!"}},
      {"clinic results", "clinic results.xlsx", {"Export to Excel finished!"}},
      {"march.report.xlsx", "march.report.xlsx", {"Export to Excel finished!"}},
      {"notes.txt", "notes.txt", {"Export to Excel finished!"}},
      {"kept", "", {dir.Dir() + "kept.xlsx already exists, do you want to overwrite this file?"}},
      {"busy", "", {"The selected file is in use!"}},
  };
  // Cancel ends the run; No would open the dialog again. The single answer serves the whole loop,
  // as Clear() does not touch it.
  view.answers = {ExportView::Overwrite::Cancel};
  for (const auto& c : cases) {
    view.Clear();
    dialog.answers = {dir.Dir() + c.chosen};
    exporter->Run(ExportFormat::Workbook, dm->qryCheckDataEntry, false);
    // The list is compared in full. For "busy" it has no overwrite question although busy.xlsx
    // exists, so the in-use check comes first.
    EXPECT_EQ(Messages(), c.messages) << c.chosen;
    if (!c.written.empty()) {
      EXPECT_EQ(test::ReadSheet(dir.Dir() + c.written, "Sheet1").At(2, 1)->value, "000")
          << c.chosen;
    }
    // Also holds for the two cases that write nothing: no file may appear under the bare name.
    if (c.written != c.chosen) {
      EXPECT_FALSE(fs::exists(dir.Path() / c.chosen)) << c.chosen;
    }
  }
  EXPECT_EQ(test::ReadFile(dir.Path() / "kept.xlsx"), "an earlier export");
  EXPECT_EQ(test::ReadFile(dir.Path() / "busy.xlsx"), "open elsewhere");
}

TEST_F(ExcelExportTest, EveryFailureIsSaidAndLeavesNoFile) {
  AddResults(3);
  Open();
  const std::string out = dir.Dir() + "results.xlsx";
  // Uses whatever exporter the member holds at the time of the call, so the steps below can swap
  // it for one with another template. It empties busy as well, which Clear() leaves alone.
  const auto Export = [&](const std::string& name) {
    view.Clear();
    view.busy.clear();
    dialog.answers = {name};
    exporter->Run(ExportFormat::Workbook, dm->qryCheckDataEntry, false);
  };

  // A file another program has open, as spreadsheet programs mark it.
  test::WriteFile(out, "open elsewhere");
  test::WriteFile(dir.Path() / ".~lock.results.xlsx#", "");
  Export(out);
  EXPECT_EQ(Messages(), std::vector<std::string>{"The selected file is in use!"});
  // The marker and the file must go, or the later steps would stop at the in-use check instead of
  // failing for their own reason. The last assertion also relies on the file being gone.
  fs::remove(dir.Path() / ".~lock.results.xlsx#");
  fs::remove(out);

  // A folder that is not there: the save fails and says why.
  Export(dir.Dir() + "gone/results.xlsx");
  ASSERT_EQ(view.told.size(), 1u);
  EXPECT_EQ(view.told[0].kind, Notice::Kind::Error);
  // With a start position of 0, rfind returns 0 exactly when the text begins this way. The reason
  // behind it comes from the system and is not compared.
  EXPECT_EQ(view.told[0].text.rfind("Unable to write to " + dir.Dir() + "gone/results.xlsx", 0),
            0u);
  // The busy state has to end after a failure too, or the window would stay blocked.
  EXPECT_EQ(view.busy, (std::vector<bool>{true, false}));

  // No template, or one that is not a workbook: said with its path and reason before a name is
  // asked for.
  fs::create_directory(dir.Path() / "folder.xlsx");
  // In turn a path that does not exist, a file that is no workbook, and a folder.
  for (const std::string& templatePath :
       {dir.Dir() + "none.xlsx", dir.Dir() + "APP.INI", dir.Dir() + "folder.xlsx"}) {
    exporter = std::make_unique<Exporter>(
        texts, dm->Log(), templatePath, ResultColumns::Make(texts), paths.OwnFiles(), dialog, view);
    // Earlier exports have left their setups here, and the check that no dialog came up needs an
    // empty list.
    dialog.setups.clear();
    Export(out);
    ASSERT_EQ(view.told.size(), 1u);
    EXPECT_EQ(view.told[0].kind, Notice::Kind::Error);
    EXPECT_EQ(view.told[0].text.rfind("The export template is missing or damaged.\r\n", 0), 0u);
    EXPECT_NE(view.told[0].text.find(templatePath), std::string::npos) << view.told[0].text;
    EXPECT_TRUE(dialog.setups.empty()) << "no name is asked for";
    EXPECT_EQ(view.told[0].text.find("basic_filebuf"), std::string::npos) << "the system's words";
    EXPECT_NE(DebugLogText().find(templatePath), std::string::npos) << "the reason is logged";
  }

  // A template without "Sheet1".
  const std::string renamed = dir.Dir() + "renamed.xlsx";
  // A workbook is an archive of parts, so the sheet can be renamed by editing one XML part and
  // writing all of them to a new file.
  test::Parts parts = test::ReadParts(kTemplate);
  std::string& workbookXml = parts["xl/workbook.xml"];
  // Eight characters are the name with both quotes. Searching with the quotes avoids a match
  // inside a longer name.
  workbookXml.replace(workbookXml.find("\"Sheet1\""), 8, "\"Results\"");
  test::WriteParts(renamed, parts);
  exporter = std::make_unique<Exporter>(texts, dm->Log(), renamed, ResultColumns::Make(texts),
                                        paths.OwnFiles(), dialog, view);
  Export(out);
  ASSERT_EQ(view.told.size(), 1u);
  EXPECT_EQ(view.told[0].text, "The workbook has no sheet \"Sheet1\"");
  EXPECT_EQ(view.told[0].kind, Notice::Kind::Error);
  // A missing sheet is noticed only during the export itself, after the name was chosen, so busy
  // went on and off again.
  EXPECT_EQ(view.busy, (std::vector<bool>{true, false}));
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(ExcelExportTest, ARowThatCannotBeReadStopsTheExportAndSavesNothing) {
  AddResults(2);
  Open();
  // A query without the time text: reading the first row fails.
  TableDef table = ResultLogTable();
  // Only the definition loses the field; the SELECT still fetches the column. The result set
  // therefore opens and counts its rows, and the failure waits until the exporter asks for the
  // time text.
  std::erase_if(table.fields, [](const FieldDef& field) { return field.name == "fTime_String"; });
  ResultSet partial("qryPartial", table, "SELECT * FROM Result_Log");
  Database db(folder.DbPath(), folder.kKey);
  partial.Open(db);
  ASSERT_EQ(partial.RecordCount(), 2);
  // Hides the fixture's exporter of the same name, since this one exists for the partial query
  // only.
  Exporter exporter(texts, dm->Log(), kTemplate, ResultColumns::Make(texts), paths.OwnFiles(),
                    dialog, view);
  const std::string out = dir.Dir() + "results.xlsx";
  dialog.answers = {out};
  exporter.Run(ExportFormat::Workbook, partial, false);
  ASSERT_EQ(view.told.size(), 1u);
  EXPECT_EQ(view.told[0].kind, Notice::Kind::Error);
  // The message counts as the sheet does: result 0 would stand in row 2. The grid counts from 0,
  // hence the 0 in view.rows.
  EXPECT_EQ(view.told[0].text, "The export stopped at the result in row 2. Nothing was saved.");
  EXPECT_EQ(view.rows, std::vector<int>{0}) << "the grid stands on the row that failed";
  EXPECT_FALSE(fs::exists(out));
  EXPECT_NE(DebugLogText().find("Write to Excel Error "), std::string::npos);
}

// Every format checks, as it saves, that no other program took the file meanwhile.
TEST_F(ExcelExportTest, EveryFormatLeavesAFileAnotherProgramTookMeanwhile) {
  AddResults(2);
  Open();
  for (const ExportFormat format :
       {ExportFormat::Workbook, ExportFormat::Csv, ExportFormat::Fhir}) {
    const std::string out = dir.Dir() + "taken.out";
    test::WriteFile(out, "open elsewhere");
    test::WriteFile(dir.Path() / ".~lock.taken.out#", "");
    // The writer is used directly, without the Exporter and its check before the overwrite
    // question, so the refusal has to come from the saving step itself.
    ExportWriter writer(format, kTemplate, ResultColumns::Make(texts), paths.OwnFiles());
    // A type of its own lets the caller tell a file in use from other write errors.
    EXPECT_THROW(writer.Write(dm->qryCheckDataEntry, out), ExportFileInUse);
    EXPECT_EQ(test::ReadFile(out), "open elsewhere") << static_cast<int>(format);
    // Each format sets up its own file and marker, so one round does not depend on the one before.
    fs::remove(dir.Path() / ".~lock.taken.out#");
  }
}

}  // namespace
}  // namespace tessel
