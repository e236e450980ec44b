// tesselctl deliver end to end against an EHR's FHIR server we did not write (@medplum/fhir-router
// over its in-memory repository, behind a few lines of HTTP): the three-record sample of two
// meters downloaded through a socat pair, one meter's results given to a patient, and what the
// server holds and was sent read back.

#include <sys/stat.h>

#include <QProcess>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "support/EventLoop.h"
#include "support/FhirBundleCheck.h"
#include "support/FhirServer.h"
#include "support/Tesselctl.h"

namespace tessel {
namespace {

namespace fs = std::filesystem;

class FhirDeliverTest : public test::TesselctlTest {
 protected:
  // A fatal failure inside the called helper ends only that helper, so it has to be asked for
  // here; otherwise the assignment would run on a setup that is incomplete. The assignment gives
  // two of the three results a patient, and these two are the messages the tests expect to be
  // delivered.
  void SetUp() override {
    DownloadSampleAndRegisterJuergen();
    if (HasFatalFailure()) return;
    ASSERT_EQ(Run({"assign", "--patient", "MRN-0042", "--meter", "LP-000123"}).exitCode, 0);
  }

  // The [FHIR] settings for the server with a bearer token in an owner-only file.
  void Aim(const test::FhirServer& server, const std::string& token = "s3cret",
           fs::perms perms = fs::perms::owner_read | fs::perms::owner_write) {
    // The same two files are written anew at each call, so a test can change the token or its
    // permissions halfway while the server goes on running.
    const fs::path file = dir.Path() / "fhir.token";
    std::ofstream(file) << token << "\n";
    fs::permissions(file, perms);
    std::ofstream(dir.Path() / "APP.INI")
        << "[FHIR]\nBaseURL=" << server.Base() << "\nAuth=token\nTokenFile=" << file.string()
        << "\nTimeoutSeconds=5\n";
  }

  // Every resource of the types a result is sent as is held once for each identifier.
  static void ExpectEachOnce(const test::FhirServer& server) {
    for (const char* type : {"Patient", "Device", "Observation", "DiagnosticReport"}) {
      // A new set for each type: the same identifier may occur under two types, but not twice
      // under one. The insertion reports false for a key that is already there.
      std::set<std::string> seen;
      for (const auto& resource : server.Resources(type)) {
        const std::string key = test::FhirServer::IdentifierOf(resource);
        EXPECT_TRUE(seen.insert(key).second) << type << " twice: " << key;
      }
    }
  }
};

TEST_F(FhirDeliverTest, OneTransactionOfConditionalCreatesPerResultWithTheBearerToken) {
  test::FhirServer server(dir.Path() / "fhir", {"--token", "s3cret"});
  Aim(server);
  const Finished sent = Run({"deliver"});
  ASSERT_EQ(sent.exitCode, 0) << sent.err << sent.out;
  EXPECT_EQ(sent.out, "Delivered 2 messages to the EHR's FHIR server " + server.Base() + ".\n");

  const auto posted = server.Transactions();
  ASSERT_EQ(posted.size(), 2u) << "one for each of the meter's results";
  for (const auto& request : posted) {
    EXPECT_EQ(request["authorization"], "Bearer s3cret");
    EXPECT_EQ(request["status"], 200);
    const auto& bundle = request["body"];
    EXPECT_EQ(bundle["type"], "transaction");
    EXPECT_LE(bundle["entry"].size(), 8u);
    std::set<std::string> types;
    for (const auto& entry : bundle["entry"]) {
      EXPECT_EQ(entry["request"]["method"], "POST");
      // A missing ifNoneExist is read as an empty string, so the check fails with the request
      // printed instead of reading a key that is not there.
      EXPECT_EQ(entry["request"].value("ifNoneExist", "").rfind("identifier=", 0), 0u)
          << entry["request"].dump();
      types.insert(entry["resource"]["resourceType"].get<std::string>());
    }
    // Equality of the sets means that no type is missing and no other is sent along.
    EXPECT_EQ(types,
              (std::set<std::string>{"Patient", "Device", "Observation", "DiagnosticReport"}));
    // The stream is closed at the end of the next statement, so the validator reads a complete
    // file. Each bundle overwrites the one before.
    const fs::path file = dir.Path() / "posted.json";
    std::ofstream(file) << bundle.dump();
    test::ExpectValidFhir(file.string());
  }
  const auto patients = server.Resources("Patient");
  // Both transactions carried the patient, yet the server holds one: the second found the first by
  // its identifier.
  ASSERT_EQ(patients.size(), 1u);
  EXPECT_EQ(patients[0]["name"][0]["family"], "Müller");
  EXPECT_EQ(server.Resources("DiagnosticReport").size(), 2u);
  // Within the server a reference is the type and the server's own id, so the observations of both
  // transactions must lead to the one patient kept.
  for (const auto& observation : server.Resources("Observation")) {
    EXPECT_EQ(observation["subject"]["reference"],
              "Patient/" + patients[0]["id"].get<std::string>());
  }
  ExpectEachOnce(server);

  const Finished status = Run({"deliver", "status"});
  EXPECT_EQ(status.exitCode, 0) << status.out;
  EXPECT_NE(
      status.out.find("EHR FHIR server: " + server.Base() + " (FHIR R4)\nWaiting: 0 messages"),
      std::string::npos)
      << status.out;
}

TEST_F(FhirDeliverTest, ATokenFileOthersMayReadIsNotUsedAndNothingIsSent) {
  test::FhirServer server(dir.Path() / "fhir", {"--token", "s3cret"});
  Aim(server, "s3cret",
      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
          fs::perms::others_read);
  const Finished sent = Run({"deliver"});
  EXPECT_EQ(sent.exitCode, 7) << sent.out;
  EXPECT_NE(sent.err.find("may be read by other users"), std::string::npos) << sent.err;
  EXPECT_TRUE(server.Requests().empty());
  // Both messages still wait, so a refused token loses nothing and a later delivery can send them.
  EXPECT_NE(Run({"deliver", "status"}).out.find("Waiting: 2 messages"), std::string::npos);
}

TEST_F(FhirDeliverTest, CheckTellsWhatTheServerTakesAndWhetherItLetsTheWorkstationIn) {
  test::FhirServer server(dir.Path() / "fhir", {"--token", "s3cret"});
  Aim(server);
  const Finished good = Run({"deliver", "check"});
  EXPECT_EQ(good.exitCode, 0) << good.err;
  EXPECT_NE(good.out.find("Transactions: taken\nConditional create: taken for Patient, Device, "
                          "Observation and DiagnosticReport\nAuthorization (token): works"),
            std::string::npos)
      << good.out;

  // Only the workstation's token changes; the server goes on expecting the first one.
  Aim(server, "wrong");
  const Finished refused = Run({"deliver", "check"});
  EXPECT_EQ(refused.exitCode, 6) << refused.out;
  // The check prints the refusal in its report on standard output, whereas deliver, further down,
  // prints it as an error.
  EXPECT_NE(refused.out.find("not authorized"), std::string::npos) << refused.out;
  EXPECT_TRUE(server.Transactions().empty()) << "a check sends no result";
  const Finished sent = Run({"deliver"});
  EXPECT_EQ(sent.exitCode, 6);
  EXPECT_NE(sent.err.find("not authorized"), std::string::npos) << sent.err;
}

// tesselctl killed after the server took the first transaction and before it answered: the
// next deliver sends it again, and the server, finding each identifier, keeps each resource once.
TEST_F(FhirDeliverTest, KilledBetweenThePostAndTheAnswerEveryResourceIsOnceInTheServer) {
  // The answer is held back for 20 seconds, which leaves time to kill the command while it still
  // waits for it.
  test::FhirServer server(dir.Path() / "fhir", {"--token", "s3cret", "--delay-ms", "20000"});
  Aim(server);
  QProcess ctl;
  ctl.start(Program(), {"deliver"});
  // The kill has to come after the server has recorded the transaction. Any earlier, and the test
  // would show only a message that was never sent.
  ASSERT_TRUE(test::RunUntil([&] { return server.Transactions().size() == 1; }, 20000));
  ctl.kill();
  // Waits until the process is gone, so that the next command does not meet it still at work on
  // the same database.
  ctl.waitForFinished();
  // Restarted without the delay, which is longer than the 5 seconds the settings allow for an
  // answer. What the server took before has to outlast the restart, as the checks below rely on
  // it.
  server.Restart({"--token", "s3cret"});
  const Finished sent = Run({"deliver"});
  ASSERT_EQ(sent.exitCode, 0) << sent.err;
  const auto posted = server.Transactions();
  // Three transactions for two results: the one cut off, its repetition, and the second result.
  ASSERT_EQ(posted.size(), 3u);
  EXPECT_EQ(posted[1]["body"], posted[0]["body"]) << "the same bundle";
  // In FHIR a conditional create answers 200 when it finds a match and 201 when it creates the
  // resource, so 200 for each entry means that the repetition added nothing.
  for (const auto& entry : posted[1]["answer"]["entry"])
    EXPECT_EQ(entry["response"]["status"], "200") << "each was there already";
  EXPECT_EQ(server.Resources("DiagnosticReport").size(), 2u);
  ExpectEachOnce(server);
}

}  // namespace
}  // namespace tessel
