// tesselctl export and recover end to end: results downloaded through a socat pair are written as
// CSV, FHIR and a workbook and read back by programs that know nothing of TesselHB.

#include <sys/stat.h>
#include <unistd.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <filesystem>
#include <map>
#include <set>

#include "shell/AppPaths.h"
#include "shell/LockFile.h"
#include "store/Sqlite.h"
#include "support/FhirBundleCheck.h"
#include "support/Tesselctl.h"

namespace tessel {
namespace {

namespace fs = std::filesystem;

using Rows = std::vector<std::vector<std::string>>;

// The rows tesselctl download printed, as the grid shows them.
Rows Printed(const QByteArray& printed) {
  Rows rows;
  for (const QByteArray& line : printed.split('\n')) {
    // The line break at the end of the output leaves an empty last piece, which is no row.
    if (line.isEmpty()) continue;
    std::vector<std::string> cells;
    for (const QByteArray& cell : line.split('\t'))
      cells.push_back(cell.toStdString());
    // Empty cells at the end are dropped here and in ReadCsv alike, so rows compare equal however
    // each side pads them: "a", "", "b", "" becomes "a", "", "b". Empty cells in between stay,
    // because they keep the columns in place.
    while (!cells.empty() && cells.back().empty())
      cells.pop_back();
    rows.push_back(cells);
  }
  return rows;
}

// A CSV file read back with tests/export/read_csv.py in the mode: the rows, and the cells' types.
std::pair<Rows, std::set<std::string>> ReadCsv(const char* mode, const std::string& path) {
  QProcess reader;
  reader.start("/usr/bin/python3",
               {QString(EXPORT_TESTS_DIR) + "/read_csv.py", mode, QString::fromStdString(path)});
  // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a function
  // that returns one. After a failure here the caller goes on with whatever rows could be read.
  EXPECT_TRUE(reader.waitForFinished(240000));
  EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
  Rows rows;
  std::set<std::string> types;
  // The script prints a JSON array of rows in which each cell is a pair of type and text. Output
  // that is no JSON gives an empty array, hence no rows, and a comparison with the expected rows
  // then fails.
  for (const QJsonValue row : QJsonDocument::fromJson(reader.readAllStandardOutput()).array()) {
    std::vector<std::string> cells;
    for (const QJsonValue cell : row.toArray()) {
      // Types are gathered before the empty cells at the end are dropped, so the set covers those
      // cells too.
      types.insert(cell.toArray()[0].toString().toStdString());
      cells.push_back(cell.toArray()[1].toString().toStdString());
    }
    while (!cells.empty() && cells.back().empty())
      cells.pop_back();
    rows.push_back(cells);
  }
  return {rows, types};
}

class ExportCommandTest : public test::TesselctlTest {
 protected:
  // Downloads the two-meter sample and records whose meter IDs a spreadsheet would take for
  // formulas; what tesselctl printed of them. (A tab or a line break could not be told apart in
  // what it prints: the unit tests cover them.)
  Rows DownloadSamples() {
    // Each ID gets a complete record: date line, ID, two values and the blank line that ends it.
    // These four come after the three records of the sample, which makes seven results.
    std::string formulas;
    for (const char* id : {"=1+1", "+1", "-1", "@SUM(A1)"}) {
      formulas += std::string("2026-11-22 10:00\r\nID:") + id +
                  "\r\nCHOL: 190 mg/dL\r\nHDL: 45 mg/dL\r\n\r\n";
    }
    test::WriteFile(dir.Path() / "formulas.txt", formulas);
    const auto [exitCode, printed] =
        Download({QString(SAMPLES_DIR) + "/two-meters-flags.txt",
                  QString::fromStdString((dir.Path() / "formulas.txt").string())});
    EXPECT_EQ(exitCode, 0) << stderrText.toStdString();
    return Printed(printed);
  }

  // The text returned here is also what the tests expect within the program's messages, so a path
  // must be passed to the command exactly as it comes from here.
  std::string Path(const char* name) const { return (dir.Path() / name).string(); }
};

TEST_F(ExportCommandTest, CsvReadsBackAsTheGridShowsItWithFormulasKeptText) {
  const Rows grid = DownloadSamples();
  // This has to be an ASSERT, as the code below indexes the title and the rows from 4 on.
  ASSERT_EQ(grid.size(), 8u) << "a title line and seven rows";
  const auto result =
      Run({"export", "--format", "csv", "--output", QString::fromStdString(Path("results.csv"))});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "Exported 7 rows to " + Path("results.csv") + ".\n");

  // The download does not print the two patient columns, so they are added to the title alone. In
  // the data rows they are empty and are dropped as ReadCsv trims each row.
  Rows expected = grid;
  // Whose results they are: nobody's yet.
  expected[0].insert(expected[0].end(), {"Patient", "Patient identifier"});
  // The export puts an apostrophe before a cell whose first character could start a formula:
  // "=1+1" becomes "'=1+1" and "-1" becomes "'-1", while "NA" stays as it is. Only the first
  // character counts, and empty cells are skipped before it is read.
  for (auto& row : expected) {
    for (auto& cell : row) {
      if (!cell.empty() && std::string_view("=+-@\t\r").find(cell[0]) != std::string_view::npos)
        cell.insert(cell.begin(), '\'');
    }
  }
  EXPECT_EQ(ReadCsv("python", Path("results.csv")).first, expected);
  // Read with every column as text, the file must give the same cells, and "s" must be the only
  // cell type found.
  const auto [asText, textTypes] = ReadCsv("calc-text", Path("results.csv"));
  EXPECT_EQ(asText, expected);
  EXPECT_EQ(textTypes, std::set<std::string>{"s"});
  // In this mode the reader may turn dates and numbers into values of its own, so whole rows are
  // not compared. What must hold is that no cell has the formula type and that the IDs keep their
  // text. Row 0 is the title and 1 to 3 are the sample, so the four formula-like IDs start at 4.
  const auto [standard, types] = ReadCsv("calc", Path("results.csv"));
  EXPECT_EQ(types.count("f"), 0u) << "no cell became a formula";
  for (std::size_t row = 4; row < expected.size(); ++row)
    EXPECT_EQ(standard[row][0], expected[row][0]);
}

TEST_F(ExportCommandTest, FhirPassesAnIndependentValidatorAndSaysWhatTheMeterSaid) {
  DownloadSamples();
  const auto result =
      Run({"export", "--format", "fhir", "--output", QString::fromStdString(Path("bundle.json"))});
  ASSERT_EQ(result.exitCode, 0) << result.err;

  test::ExpectValidFhir(Path("bundle.json"));
  const QJsonObject bundle = test::ReadBundle(Path("bundle.json"));
  // One report for each downloaded result: three from the sample and four from the formula
  // records.
  EXPECT_EQ(test::Resources(bundle, "DiagnosticReport").size(), 7u);
  // The sample's three records come from two meters, so records of the same meter have to share
  // one Device.
  EXPECT_EQ(test::Resources(bundle, "Device").size(), 6u) << "two sample meters and four more";
  // What each observation of the first sample record says: its line is "CHOL: >500 mg/dL",
  // "HDL: <15 mg/dL", "TRIG: 212 mg/dL", "CHOL/HDL: NA", "LDL: NA".
  std::map<QString, QString> said;
  for (const auto& [name, observation] : test::Resources(bundle, "Observation")) {
    // The first 16 characters reach to the minute, so seconds and a time zone behind them do not
    // matter. The observations of the other records are skipped.
    if (observation["effectiveDateTime"].toString().left(16) != "2026-11-20T08:05") continue;
    const QJsonObject quantity = observation["valueQuantity"].toObject();
    // A missing element anywhere in this chain yields an empty string, and the observation is then
    // entered under its text instead of a code.
    const QString code = observation["code"]["coding"][0]["code"].toString();
    // A value is put together as comparator, number, space and unit, as in ">500 mg/dL"; without a
    // comparator that part is empty. An observation without a quantity gives its reason, as in
    // "absent:unknown". QString::number drops zeros at the end, so this form cannot show how many
    // digits were sent.
    said[code.isEmpty() ? observation["code"]["text"].toString() : code] =
        quantity.isEmpty()
            ? "absent:" + observation["dataAbsentReason"]["coding"][0]["code"].toString()
            : quantity["comparator"].toString() + QString::number(quantity["value"].toDouble()) +
                  " " + quantity["code"].toString();
  }
  // Comparing the whole map also rules out an observation too many. The two values the meter gave
  // as NA must still be present, with a reason and no number.
  EXPECT_EQ(said, (std::map<QString, QString>{{"2093-3", ">500 mg/dL"},
                                              {"2085-9", "<15 mg/dL"},
                                              {"2571-8", "212 mg/dL"},
                                              {"9830-1", "absent:unknown"},
                                              {"13457-7", "absent:unknown"}}));
  // Each result is found by its identity: the bundle posted twice is taken once.
  for (const auto& entry : bundle["entry"].toArray()) {
    const QJsonObject request = entry.toObject()["request"].toObject();
    EXPECT_EQ(request["method"].toString(), "POST");
    EXPECT_TRUE(request["ifNoneExist"].toString().startsWith("identifier="))
        << QJsonDocument(request).toJson().toStdString();
  }
  // The second export of unchanged data must match byte for byte, so the bundle can hold neither
  // the time of the export nor identifiers drawn anew for each run.
  ASSERT_EQ(
      Run({"export", "--format", "fhir", "--output", QString::fromStdString(Path("again.json"))})
          .exitCode,
      0);
  EXPECT_EQ(test::ReadFile(Path("again.json")), test::ReadFile(Path("bundle.json")));
}

// FHIR reads a decimal's precision from its digits: the bundle gives those the meter sent.
TEST_F(ExportCommandTest, FhirKeepsTheDigitsTheMeterSent) {
  // Several values end in a zero, which is lost as soon as a number passes through a double: 4.0
  // would come out as 4 and 1.20 as 1.2.
  test::WriteFile(dir.Path() / "digits.txt",
                  "2026-11-22 10:00\r\nID: LP-7\r\nCHOL: 4.0 mmol/L\r\nHDL: 1.20 mmol/L\r\n"
                  "TRIG: <1.30 mmol/L\r\nCHOL/HDL: 3.3\r\nLDL: 2.10 mmol/L\r\n\r\n");
  const auto [exitCode, printed] =
      Download({QString::fromStdString((dir.Path() / "digits.txt").string())});
  ASSERT_EQ(exitCode, 0) << stderrText.toStdString();
  const auto result =
      Run({"export", "--format", "fhir", "--output", QString::fromStdString(Path("b.json"))});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // The file is searched as text because a JSON parser would drop the very digits in question. The
  // comma in each pattern marks the end of the number, so 1.200 would not pass for 1.20.
  const std::string bundle = test::ReadFile(Path("b.json"));
  for (const char* value : {"\"value\":4.0,", "\"value\":1.20,", "\"value\":1.30,",
                            "\"value\":2.10,", "\"value\":3.3,"})
    EXPECT_NE(bundle.find(value), std::string::npos) << value;
}

TEST_F(ExportCommandTest, WorkbookAndHistoryAsTheWindowExportsThem) {
  {
    // The inner block closes this connection before tesselctl opens the same database. The row has
    // to be there before the download, which then moves it into the history.
    Database db(folder.DbPath(), folder.kKey);
    db.Execute("INSERT INTO Result_Log (fPatientID, fMeterID) VALUES (-1000, 'an earlier one')");
  }
  DownloadSamples();
  const QStringList args = {"export", "-f", "xlsx", "-o",
                            QString::fromStdString(Path("results.xlsx"))};
  // The first run has no template beside the program and must fail without leaving an output file.
  // The same arguments are used again once the template is in place, so the template is the only
  // difference between the runs.
  const auto noTemplate = Run(args);
  EXPECT_EQ(noTemplate.exitCode, 1);
  // Searching backwards from position 0 tests for a prefix, which leaves the detail after the
  // colon open.
  EXPECT_EQ(noTemplate.err.rfind("tesselctl: The export template is missing or damaged: ", 0), 0u)
      << noTemplate.err;
  EXPECT_FALSE(fs::exists(Path("results.xlsx")));
  fs::create_directory(dir.Path() / "data");
  fs::copy_file(fs::path(APP_DIR) / "data" / "template.xlsx",
                dir.Path() / "data" / "template.xlsx");
  const auto workbook = Run(args);
  ASSERT_EQ(workbook.exitCode, 0) << workbook.err;
  QProcess reader;
  reader.start("/usr/bin/python3", {QString(EXPORT_TESTS_DIR) + "/read_workbook.py",
                                    QString::fromStdString(Path("results.xlsx")), "Sheet1"});
  ASSERT_TRUE(reader.waitForFinished(60000));
  const QByteArray cells = reader.readAllStandardOutput();
  // A1:J8 is ten columns by eight rows: the title and the seven downloaded results. A ninth row
  // would mean that the earlier result had been exported with them.
  EXPECT_TRUE(cells.startsWith("dimension\tA1:J8\n")) << cells.toStdString();

  // The download put the row that was there before into the history, where it is alone.
  const auto history = Run({"export", "--format", "csv", "--history", "--output",
                            QString::fromStdString(Path("history.csv"))});
  ASSERT_EQ(history.exitCode, 0) << history.err;
  // The whole file is compared, line ends included. Columns that were never set in the inserted
  // row come out as empty cells, not as a word or a zero.
  EXPECT_EQ(test::ReadFile(Path("history.csv")),
            "ID,Date,Time,CHOL,HDL,TRIG,LDL,CHOL/HDL,CHD,Patient,Patient identifier\r\n"
            "an earlier one,,,,,,,,,,\r\n");
}

TEST_F(ExportCommandTest, ReadsBesideTheRunningProgramAndSaysWhyItCannotWrite) {
  {
    // The block closes the connection again, so what stands in the way of the commands below is
    // the lock and not this write.
    Database db(folder.DbPath(), folder.kKey);
    db.Execute("INSERT INTO Result_Log (fPatientID, fMeterID) VALUES (-1000, 'LP-1')");
  }
  // The lock is held until the test ends, so every command below runs beside a program that seems
  // to be open. Its path is derived from the tesselctl under test, so both sides use the same lock
  // file.
  const DatabaseLock program(LockFilePath(LocateAppPaths(Program().toStdString())));
  const auto read =
      Run({"export", "--format", "csv", "--output", QString::fromStdString(Path("a.csv"))});
  EXPECT_EQ(read.exitCode, 0) << read.err;
  EXPECT_NE(test::ReadFile(Path("a.csv")).find("LP-1"), std::string::npos);

  const std::string missing = Path("no folder") + "/b.csv";
  const auto unwritable =
      Run({"export", "--format", "fhir", "--output", QString::fromStdString(missing)});
  EXPECT_EQ(unwritable.exitCode, 1);
  EXPECT_EQ(unwritable.err.rfind("tesselctl: Unable to write to " + missing + ": ", 0), 0u)
      << unwritable.err;
  // Exactly one line break: the reason is one line, with no usage text or second message behind
  // it.
  EXPECT_EQ(std::count(unwritable.err.begin(), unwritable.err.end(), '\n'), 1);
  EXPECT_FALSE(fs::exists(missing));

  // Exit code 2 is for a command line that is wrong in itself: an unknown format, or a required
  // option left out. A well-formed command that fails in its work gives 1.
  EXPECT_EQ(Run({"export", "--format", "pdf", "--output", "x"}).exitCode, 2);
  EXPECT_EQ(Run({"export", "--format", "csv"}).exitCode, 2);
  EXPECT_EQ(Run({"recover"}).exitCode, 2);
  const auto noLog = Run({"recover", "--raw", QString::fromStdString(Path("none.txt"))});
  EXPECT_EQ(noLog.exitCode, 1);
  EXPECT_EQ(noLog.err, "tesselctl: Cannot read the raw log " + Path("none.txt") +
                           ": No such file or directory\n");
  // On Linux a directory can be opened for reading and fails only when it is read, so this covers
  // an error that comes after a successful open.
  const auto folderLog = Run({"recover", "--raw", QString::fromStdString(dir.Dir())});
  EXPECT_EQ(folderLog.exitCode, 1);
  EXPECT_EQ(folderLog.err,
            "tesselctl: Cannot read the raw log " + dir.Dir() + ": Is a directory\n");
  // The log has to exist, even if empty, so that the refusal can come only from the lock and not
  // from a missing file.
  test::WriteFile(Path("CHOLRaw.txt"), "");
  const auto held =
      Run({"recover", "--raw", QString::fromStdString(Path("CHOLRaw.txt")), "--import"});
  EXPECT_EQ(held.exitCode, 1);
  // The lock's holder is this test process itself, hence its own name and process number in the
  // message.
  EXPECT_EQ(held.err, "tesselctl: Your qt_tests (process " + std::to_string(::getpid()) +
                          ") has the database open: close it first. export, and recover without "
                          "--import, work beside it.\n");
}

// Another user's link in a shared folder at the destination: never followed, whatever it points
// to; and no export, through a link of one's own either, replaces the program's database.
TEST_F(ExportCommandTest, AnotherUsersLinkAndTheProgramsOwnFilesAreNeverWritten) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a link of another user needs root";
  const fs::path shared = dir.Path() / "tmp";
  fs::create_directory(shared);
  // Set by chmod because the umask limits the mode that creating a folder gives. Anybody may write
  // into the folder, and the sticky bit keeps users from removing each other's entries, as in
  // /tmp.
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  const fs::path profile = dir.Path() / ".profile";
  test::WriteFile(profile, "PATH=/usr/bin\n");
  const std::string database = folder.DbPath();
  const std::string before = test::ReadFile(database);
  const auto link = [&](const char* name, const fs::path& target, uid_t owner) {
    const fs::path at = shared / name;
    fs::create_symlink(target, at);
    // lchown changes the owner of the link itself. chown would follow it and hand over the target,
    // and the link would stay the user's own.
    EXPECT_EQ(::lchown(at.c_str(), owner, owner), 0);
    return at.string();
  };
  // The links are made while this table is built, so all of them exist before the first export
  // runs. The first two are refused for the link's owner, the third although the link is the
  // user's own, because it leads to the database, and the last names the database directly.
  const struct {
    std::string output;
    const char *format, *reason;
  } cases[] = {
      {link("results.csv", profile, 65534), "csv",
       "It is a symbolic link of another user, which is not followed"},
      {link("labs.json", database, 65534), "fhir",
       "It is a symbolic link of another user, which is not followed"},
      {link("mine.json", database, ::geteuid()), "fhir", "It is the program's own file "},
      {database, "csv", "It is the program's own file "},
  };
  for (const auto& c : cases) {
    const auto result =
        Run({"export", "--format", c.format, "--output", QString::fromStdString(c.output)});
    EXPECT_EQ(result.exitCode, 1) << c.output;
    // Only the start is compared; the reasons for the program's own file end in a space, after
    // which the message goes on.
    EXPECT_EQ(result.err.rfind("tesselctl: Unable to write to " + c.output + ": " + c.reason, 0),
              0u)
        << result.err;
  }
  EXPECT_EQ(test::ReadFile(profile), "PATH=/usr/bin\n");
  // The exit codes would not reveal a file that was cut short or replaced before the error, so the
  // contents are compared with those from before.
  EXPECT_EQ(test::ReadFile(database), before);
}

}  // namespace
}  // namespace tessel
