// The clinic store as an administrator and a workstation meet it: tessel-dbsetup sets it up,
// tesselctl download stores the sample locally, tesselctl clinic tells and sends what waits.

#include <QProcess>
#include <filesystem>
#include <fstream>
#include <string>

#include "clinic/ThrowawayStore.h"
#include "store/Postgres.h"
#include "support/Tesselctl.h"

namespace tessel {
namespace {

// Every test has a database of its own, and APP.INI in the test's folder decides as whom and where
// tesselctl connects. The owner's connection string goes to tessel-dbsetup alone, on its command
// line.
class ClinicCommandTest : public test::TesselctlTest {
 protected:
  // tessel-dbsetup of the program folder, run to its end.
  Finished SetUpTool(const QStringList& args) {
    QProcess tool;
    tool.start(QString(APP_DIR) + "/tessel-dbsetup", args);
    // A tool still running after 60 s fails the test here, but the method goes on and returns
    // whatever was read so far.
    EXPECT_TRUE(tool.waitForFinished(60000));
    return {tool.exitCode(), tool.readAllStandardOutput().toStdString(),
            tool.readAllStandardError().toStdString()};
  }
  void NameClinicStore(const std::string& setting) {
    // The file is written anew, so the setting before it is gone. The stream is a temporary that
    // closes at the end of the statement, so the next tesselctl run reads the whole text.
    std::ofstream(dir.Path() / "APP.INI") << "[CLINIC]\nService=" << setting << "\n";
  }
  std::string StoredCount() {
    // Counted over the owner's own connection, so the number does not rest on what tesselctl says
    // it sent.
    PgConnection owner(store.Conninfo("postgres"));
    return owner.Execute("SELECT count(*) FROM clinic_results").Text(0, 0);
  }

  test::ThrowawayStore store;
};

TEST_F(ClinicCommandTest, AWorkstationsDownloadReachesTheStoreOnce) {
  const QString owner = QString::fromStdString(store.Conninfo("postgres"));
  Finished setUp = SetUpTool({"--clinic", owner});
  EXPECT_EQ(setUp.exitCode, 0) << setUp.err;
  EXPECT_EQ(setUp.out, "The clinic schema was created at version 1.\n");
  // The second run gives the same store again: the schema is left alone and just the role is
  // added.
  setUp = SetUpTool(
      {"--clinic", owner, "--add-workstation", QString::fromStdString(store.Role("desk"))});
  EXPECT_EQ(setUp.exitCode, 0) << setUp.err;
  EXPECT_EQ(setUp.out,
            "The clinic schema is at version 1; nothing was changed.\nCreated the "
            "workstation role " +
                store.Role("desk") + "\n");

  NameClinicStore(store.Conninfo(store.Role("desk")));
  // The download stores the sample's three rows locally and does not send them, which is why the
  // status below exits with 8 and not 0.
  ASSERT_EQ(Download({QString(SAMPLES_DIR) + "/transfer-3.txt"}).first, 0)
      << stderrText.toStdString();
  Finished status = Run({"clinic", "status"});
  EXPECT_EQ(status.exitCode, 8) << status.err;
  EXPECT_NE(status.out.find("Waiting: 3 rows\nLast sent: never\n"), std::string::npos)
      << status.out;

  const Finished sent = Run({"clinic", "send"});
  EXPECT_EQ(sent.exitCode, 0) << sent.err;
  EXPECT_EQ(sent.out, "Sent 3 rows to the clinic store.\n");
  status = Run({"clinic", "status"});
  EXPECT_EQ(status.exitCode, 0) << status.err;
  EXPECT_NE(status.out.find("Waiting: 0 rows"), std::string::npos) << status.out;
  EXPECT_EQ(Run({"clinic", "send"}).out, "Sent 0 rows to the clinic store.\n");
  EXPECT_EQ(StoredCount(), "3") << "none twice";

  // A store that is away: what waits stays, and the exit status says why.
  NameClinicStore("host=" + (dir.Path() / "gone").string() + " dbname=clinic");
  const Finished away = Run({"clinic", "send"});
  EXPECT_EQ(away.exitCode, 6);
  EXPECT_NE(away.err.find("tesselctl: The clinic store cannot be reached"), std::string::npos)
      << away.err;
  // The server answers this time but knows no such role. That gives 7, where the missing socket
  // folder above gave 6, so a script can tell the two apart.
  NameClinicStore(store.Conninfo("nobody"));
  EXPECT_EQ(Run({"clinic", "status"}).exitCode, 7) << "refused";
  NameClinicStore("");
  EXPECT_EQ(Run({"clinic", "status"}).exitCode, 1);
}

TEST_F(ClinicCommandTest, AWrongCommandLineIsSaid) {
  const struct {
    QStringList args;
    int exitCode;
    std::string says;
  } cases[] = {
      {{"clinic"}, 2, "clinic needs status or send"},
      {{"clinic", "push"}, 2, "unknown clinic command 'push'"},
      {{"clinic", "send", "extra"}, 2, "unexpected argument 'extra'"},
  };
  // Each case must end with exit status 2 and name the wrong word on the error output; none of
  // them needs a clinic store.
  for (const auto& c : cases) {
    const Finished run = Run(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.args.join(' ').toStdString();
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
  const Finished help = Run({"clinic", "status", "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("Usage: tesselctl clinic status [options]"), std::string::npos)
      << help.out;
  EXPECT_NE(help.out.find("8 when rows wait"), std::string::npos) << help.out;
  EXPECT_EQ(SetUpTool({"--add-workstation", "desk"}).exitCode, 2) << "only with --clinic";
}

}  // namespace
}  // namespace tessel
