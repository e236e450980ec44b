// The command-line tools' own options, as a user or a packaging script calls them: --help and
// --version answer and touch nothing; a wrong command line says why and exits 2.

#include <gtest/gtest.h>

#include <QProcess>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "shell/AppPaths.h"
#include "shell/Version.h"
#include "support/TempDir.h"

namespace tessel {
namespace {

namespace fs = std::filesystem;

// Runs copies of four command-line programs in a temporary folder and holds their exit codes, both
// output streams and the folder's file names against a table of calls. The fixture puts the
// programs in place, Start runs one to its end and returns what it said, and Contents lists the
// folder. Both tests list the folder once before their loop and again after each call. The calls
// of a test share that folder, so a file one of them leaves also fails the checks of the calls
// after it.
struct Outcome {
  int exitCode;
  std::string out, err;
};

class CommandLineTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so neither test sees the other's files. A
  // program that cannot be copied throws here, before the test's body runs.
  CommandLineTest() {
    for (const fs::path& tool : {fs::path(APP_DIR) / "TesselHB", fs::path(APP_DIR) / "tesselctl",
                                 fs::path(APP_DIR) / "tessel-dbsetup", fs::path(METER_SIM_PATH)}) {
      fs::copy_file(tool, dir.Path() / tool.filename());
    }
    // The unnamed stream closes at the end of this statement, so the marker is on disk before a
    // program starts and is part of the first listing.
    std::ofstream(dir.Path() / kPortableMarker);  // a program folder of its own
  }

  // Arguments go to the program as a list, without a shell, so none is split or expanded. A run
  // longer than 20 seconds is noted as a failure, but the test goes on with what was read so far.
  Outcome Start(const std::string& tool, const QStringList& arguments) {
    QProcess process;
    process.start(QString::fromStdString((dir.Path() / tool).string()), arguments);
    EXPECT_TRUE(process.waitForFinished(20000));
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
  }

  // Names of the top level only: a new file or folder changes the set, new content in an existing
  // file does not.
  std::set<std::string> Contents() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
      names.insert(entry.path().filename().string());
    return names;
  }

  test::TempDir dir;
};

TEST_F(CommandLineTest, HelpAndVersionAnswerAndTouchNothing) {
  const std::string version = kPackageVersion;
  // firstWords is compared with the start of the output only. The version rows end in "\n" to pin
  // the end of the number: if the version were 1.2, an answer of 1.2.1 would fail.
  const struct {
    const char* tool;
    QStringList arguments;
    std::string firstWords;
  } cases[] = {
      {"TesselHB", {"--help"}, "Usage: tesselhb"},
      {"TesselHB", {"--version"}, "TesselHB " + version + "\n"},
      {"TesselHB", {"-v"}, "TesselHB " + version + "\n"},
      {"tesselctl", {"--help"}, "Usage: "},
      {"tesselctl", {"-h"}, "Usage: "},
      {"tesselctl", {"--help-all"}, "Usage: "},
      {"tesselctl", {"download", "--help"}, "Usage: tesselctl download [options]"},
      // Help anywhere on a command's line, even after a whole export, runs nothing.
      {"tesselctl",
       {"export", "--format", "csv", "--output", "x.csv", "--help-all"},
       "Usage: tesselctl export [options]"},
      {"tesselctl", {"recover", "--raw", "CHOLRaw.txt", "--import", "-h"}, "Usage: "},
      {"tesselctl", {"export", "--bogus", "--help"}, "Usage: tesselctl export [options]"},
      {"tesselctl", {"--version"}, "tesselctl " + version + "\n"},
      {"tesselctl", {"-v"}, "tesselctl " + version + "\n"},
      {"tessel-dbsetup", {"--help"}, "Usage: tessel-dbsetup"},
      {"tessel-dbsetup", {"--version"}, "tessel-dbsetup (TesselHB) " + version + "\n"},
      {"tessel-dbsetup", {"-v"}, "tessel-dbsetup (TesselHB) " + version + "\n"},
      {"meter-sim", {"--help"}, "Usage: meter-sim"},
      {"meter-sim", {"--version"}, "meter-sim (TesselHB) " + version + "\n"},
  };
  const std::set<std::string> before = Contents();
  for (const auto& c : cases) {
    const std::string call = std::string(c.tool) + " " + c.arguments.join(' ').toStdString();
    const Outcome run = Start(c.tool, c.arguments);
    EXPECT_EQ(run.exitCode, 0) << call << "\n" << run.err;
    // substr takes what there is when the output is shorter, so an empty answer fails as ""
    // against "Usage: " instead of throwing.
    EXPECT_EQ(run.out.substr(0, c.firstWords.size()), c.firstWords) << call;
    EXPECT_EQ(run.err, "") << call;
    EXPECT_EQ(Contents(), before) << call << " made files";
  }
  EXPECT_NE(Start("tesselctl", {"download", "--help"}).out.find("--port <N>"), std::string::npos);
  EXPECT_NE(Start("tesselctl", {"--help"}).out.find("Exit status:"), std::string::npos);
}

TEST_F(CommandLineTest, AWrongCommandLineSaysWhyAndExits2) {
  // reason may stand anywhere in the error text. The numbers sit just outside what is accepted:
  // port 256 where 255 is the last, and an idle time of 0.
  const struct {
    const char* tool;
    QStringList arguments;
    std::string reason;
  } cases[] = {
      {"TesselHB", {"--bogus"}, "unknown option '--bogus'"},
      {"tesselctl", {}, "a command is needed"},
      {"tesselctl", {"upload"}, "unknown command 'upload'"},
      {"tesselctl", {"--port", "5"}, "Unknown option 'port'."},
      {"tesselctl", {"download"}, "download needs --port N"},
      {"tesselctl", {"download", "--port", "256"}, "the port is a number from 1 to 255"},
      {"tesselctl", {"download", "--port", "5", "--idle-seconds", "0"}, "the idle time"},
      {"tesselctl", {"download", "--port", "5", "now"}, "unexpected argument 'now'"},
      {"tessel-dbsetup", {"--force"}, "unrecognized option '--force'"},
      {"tessel-dbsetup", {"now"}, "unexpected argument 'now'"},
      {"meter-sim", {"--device", "/dev/null"}, "a device and at least one file are needed"},
  };
  const std::set<std::string> before = Contents();
  for (const auto& c : cases) {
    const std::string call = std::string(c.tool) + " " + c.arguments.join(' ').toStdString();
    const Outcome run = Start(c.tool, c.arguments);
    EXPECT_EQ(run.exitCode, 2) << call;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << call << "\n" << run.err;
    EXPECT_NE(run.err.find(std::string("--help")), std::string::npos) << call << "\n" << run.err;
    // The complaint belongs on the error stream alone, so a script that reads the output gets no
    // part of it.
    EXPECT_EQ(run.out, "") << call;
    EXPECT_EQ(Contents(), before) << call << " made files";
  }
}

}  // namespace
}  // namespace tessel
