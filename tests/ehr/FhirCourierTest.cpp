// Delivery to an EHR's FHIR server we did not write (@medplum/fhir-router over its in-memory
// repository, tests/ehr/fhir_server.js): its faults, its refusals, corrections and SMART Backend
// Services, each ending with what the server holds read back.

#include "ehr/FhirCourier.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "ehr/EhrError.h"
#include "ehr/EhrLink.h"
#include "ehr/EhrOutbox.h"
#include "shell/EventFd.h"
#include "store/Outbox.h"
#include "store/PatientAssignments.h"
#include "store/PatientRegister.h"
#include "store/ResultRevisions.h"
#include "support/FhirServer.h"
#include "support/Person.h"
#include "support/ResultTable.h"

namespace tessel {
namespace {

namespace fs = std::filesystem;
using Json = test::FhirServer::Json;

// Sends two imported results from a local database to a FHIR server and compares what the server
// then holds with what was due. The fixture imports the results, registers a patient and assigns
// both rows to her. A round of sending builds a new outbox and courier, so what is still due is
// carried from round to round by the database, under a destination derived from the base URL. The
// tests vary the server's faults, the patients it knows, the authorization and the certificates,
// and one runs the background link in place of a direct send.
class FhirCourierTest : public ::testing::Test {
 protected:
  FhirCourierTest() {
    table.Import(
        "2026-11-20 08:05\r\nID: LPX-1\r\nCHOL: 187 mg/dL\r\nHDL: 44 mg/dL\r\nTRIG: 212 mg/dL\r\n"
        "CHOL/HDL: 4.3\r\nLDL: 101 mg/dL\r\nCHD: 2.1\r\n\r\n"
        "2026-11-21 09:40\r\nID: LPX-1\r\nCHOL: 5.17 mmol/L\r\n\r\n");
    anna = PatientRegister(table.db).Add(test::Person("MRN-1", "Anna", "Schmidt"));
    PatientAssignments(table.db, {"nurse", "desk-1"}).Assign({1, 2}, anna);
  }

  // The 5 s timeout matters to the fault cases: a server that holds its answer for 8000 ms is
  // given up on.
  static TFhirOption Setting(const test::FhirServer& server) {
    TFhirOption option;
    option.BaseURL = server.Base();
    option.TimeoutSeconds = 5;
    return option;
  }

  // One round of sending, as the link makes it.
  EhrSent Send(const TFhirOption& option) {
    // Nothing signals this event, so no round is cut short. It is declared before the courier and
    // so outlives the courier that was given its descriptor.
    const EventFd never;
    FhirCourier courier(option, never.Fd());
    return EhrOutbox(table.db, FhirDestination(option.BaseURL)).Send(courier);
  }
  // Looks under the destination made from BaseURL, so it needs the same option that was given to
  // Send.
  std::vector<OutboxRefusal> Refusals(const TFhirOption& option) {
    return EhrOutbox(table.db, FhirDestination(option.BaseURL)).Refusals();
  }

  // Every resource of the types a result is sent as is held once for each identifier; how many
  // of each type there are.
  static std::map<std::string, std::size_t> HeldOnce(const test::FhirServer& server) {
    std::map<std::string, std::size_t> held;
    for (const char* type : {"Patient", "Device", "Observation", "DiagnosticReport"}) {
      std::set<std::string> seen;
      for (const Json& resource : server.Resources(type)) {
        // insert gives false for an identifier already seen. That fails the test but does not
        // raise the count, which is of distinct identifiers.
        EXPECT_TRUE(seen.insert(test::FhirServer::IdentifierOf(resource)).second)
            << type << " twice: " << resource.dump();
      }
      held[type] = seen.size();
    }
    return held;
  }
  // Both results share one Patient and one Device, and each has its own report. The imported text
  // has seven values, six and one, but six Observations are expected, so check this count when
  // changing that text.
  const std::map<std::string, std::size_t> kBothResults = {
      {"Patient", 1}, {"Device", 1}, {"Observation", 6}, {"DiagnosticReport", 2}};

  test::ResultTable table;
  std::int64_t anna = 0;
};

TEST_F(FhirCourierTest, EachResultOnceWhateverTheServerDidToTheFirstTry) {
  // An empty options list marks the killed server, which is stopped before the first try and
  // started again before the second. In the reset and frozen cases the server has taken the
  // transaction but the sender never learns it, so the second try must not store anything twice.
  const struct {
    const char* fault;
    std::vector<std::string> options;
    std::chrono::seconds retryAfter;
  } cases[] = {
      {"503 with Retry-After", {"--fail", "1:503:2"}, std::chrono::seconds(2)},
      {"429", {"--fail", "1:429:0"}, std::chrono::seconds(0)},
      {"a reset after it took the transaction", {"--reset", "1"}, std::chrono::seconds(0)},
      {"frozen past the timeout after it took the transaction",
       {"--delay-ms", "8000"},
       std::chrono::seconds(0)},
      {"killed", {}, std::chrono::seconds(0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    // A server of its own on a port of its own: another destination, to which every result waits.
    test::FhirServer server(table.dir.Path() / c.fault, c.options);
    if (c.options.empty()) server.Stop();
    const TFhirOption option = Setting(server);
    try {
      Send(option);
      ADD_FAILURE() << "the first try went through";
    } catch (const EhrError& error) {
      // A fault on the way is thrown as Unreachable, and both results stay due: the next Send
      // delivers 2. A refusal by the server is counted in EhrSent instead.
      EXPECT_EQ(error.GetCause(), EhrError::Cause::Unreachable) << error.what();
      EXPECT_EQ(error.RetryAfter(), c.retryAfter) << error.what();
    }
    // A server that was away, or held its answer back, is back as it was.
    if (c.options.empty() || c.options.front() == "--delay-ms") server.Restart({});
    const EhrSent sent = Send(option);
    EXPECT_EQ(sent.delivered, 2);
    // Marks where the resend begins in the server's list, so that the entries checked below are
    // its own.
    EXPECT_EQ(HeldOnce(server), kBothResults);
    // A resend of the same bundles finds every resource there.
    const std::size_t before = server.Transactions().size();
    const EventFd never;
    FhirCourier courier(option, never.Fd());
    std::string reason;
    // Goes straight to the courier, because the outbox has just delivered both results and would
    // not send them again.
    for (const auto& revision : ResultRevisions(table.db).After(0, 10)) {
      const auto result = ReadResultToDeliver(table.db, revision, LocalFileIdentity(table.db));
      ASSERT_TRUE(result);
      EXPECT_EQ(courier.Deliver(*result, reason), EhrCourier::Outcome::Delivered) << reason;
    }
    const auto posted = server.Transactions();
    // Stops the test on a wrong count, two results making two more transactions, before the
    // answers are looked into.
    ASSERT_EQ(posted.size(), before + 2);
    for (std::size_t i = before; i < posted.size(); ++i) {
      // A FHIR create that stores a new resource answers 201, so 200 shows that the entry matched
      // one already held.
      for (const Json& entry : posted[i]["answer"]["entry"])
        EXPECT_EQ(entry["response"]["status"], "200");
    }
    EXPECT_EQ(HeldOnce(server), kBothResults);
  }
}

TEST_F(FhirCourierTest, TwoPatientsWithTheIdentifierRefuseTheResultAndSayWhichIdentifier) {
  const fs::path seed = table.dir.Path() / "seed.json";
  // Seeded twice below, so that a search for MRN-1 finds two patients and the result cannot be
  // tied to one.
  const Json twin = {{"resourceType", "Patient"},
                     {"identifier", {{{"system", "urn:example:mrn"}, {"value", "MRN-1"}}}},
                     {"name", {{{"family", "Schmidt"}}}}};
  std::ofstream(seed) << Json::array({twin, twin}).dump();
  // A FHIR transaction succeeds or fails as a whole, while the entries of a batch are handled one
  // by one. The sender must refuse in both cases, but for different reasons, and that no
  // Observation was left behind is checked for the transaction alone.
  for (const bool batch : {false, true}) {
    SCOPED_TRACE(batch ? "as a batch" : "as a transaction");
    std::vector<std::string> options = {"--seed", seed.string()};
    if (batch) options.push_back("--batch");
    test::FhirServer server(table.dir.Path() / (batch ? "batch" : "transaction"), options);
    const TFhirOption option = Setting(server);
    const EhrSent sent = Send(option);
    // Both results belong to MRN-1, so both are refused. The refusals are kept with their reasons
    // in the database, where Refusals reads them.
    EXPECT_EQ(sent.refused, 2);
    const std::vector<OutboxRefusal> refused = Refusals(option);
    ASSERT_EQ(refused.size(), 2u);
    if (batch) {
      EXPECT_NE(refused[0].reason.find("ran the transaction as a batch"), std::string::npos)
          << refused[0].reason;
    } else {
      EXPECT_NE(
          refused[0].reason.find("2 Patient resources have the identifier urn:example:mrn|MRN-1"),
          std::string::npos)
          << refused[0].reason;
      EXPECT_TRUE(server.Resources("Observation").empty()) << "a transaction is all or nothing";
    }
  }
}

// Row 1 moves from Anna to Bob after both results were sent. The next round makes two deliveries,
// one that marks the old resources as entered in error and one that creates new ones for Bob,
// while row 2 stays as it was.
TEST_F(FhirCourierTest, ACorrectionPutsTheOldResourcesInErrorAndTheNewUnderTheNewPatient) {
  test::FhirServer server(table.dir.Path() / "fhir");
  const TFhirOption option = Setting(server);
  ASSERT_EQ(Send(option).delivered, 2);
  const std::int64_t bob = PatientRegister(table.db).Add(test::Person("MRN-2", "Bob", "Meier"));
  PatientAssignments(table.db, {"nurse", "desk-1"}).Assign({1}, bob);
  ASSERT_EQ(Send(option).delivered, 2) << "the withdrawal, then the new patient's";
  for (const Json& posted : server.Transactions())
    EXPECT_LE(posted["body"]["entry"].size(), 8u);
  std::map<std::string, std::string> patients;  // id → identifier
  // Keyed as "Patient/" and the server's id, the form in which a report's subject refers to its
  // patient.
  for (const Json& patient : server.Resources("Patient"))
    patients["Patient/" + patient["id"].get<std::string>()] = patient["identifier"][0]["value"];
  // A multiset keeps repeats, so a report held twice under one revision would fail the comparison.
  std::map<std::string, std::multiset<std::string>> row1;  // revision → "status patient"
  for (const Json& report : server.Resources("DiagnosticReport")) {
    const std::string identity = report["identifier"][0]["value"];
    // An identity with ".1." in it belongs to row 1, and what follows its last dot is the
    // revision: one ending in ".1.3" is filed under "3".
    if (identity.find(".1.") == std::string::npos) continue;
    row1[identity.substr(identity.rfind('.') + 1)].insert(
        report["status"].get<std::string>() + " " +
        patients[report["subject"]["reference"].get<std::string>()]);
  }
  EXPECT_EQ(row1, (std::map<std::string, std::multiset<std::string>>{
                      {"1", {"entered-in-error MRN-1"}}, {"3", {"final MRN-2"}}}));
  for (const Json& observation : server.Resources("Observation")) {
    const std::string identity = observation["identifier"][0]["value"];
    // ".1.1." is row 1 at revision 1, the withdrawn one. Bob's observations and those of row 2 do
    // not match it and must be final.
    if (identity.find(".1.1.") != std::string::npos)
      EXPECT_EQ(observation["status"], "entered-in-error") << identity;
    else
      EXPECT_EQ(observation["status"], "final") << identity;
  }
}

// The token endpoint of the test checks the assertion: its signature against the public key,
// iss, sub, aud, exp and a jti it has not seen.
TEST_F(FhirCourierTest, SmartBackendServicesGetATokenOnlyWithAGoodAssertion) {
  const fs::path keys = table.dir.Path() / "keys";
  fs::create_directories(keys);
  // The steps are joined by &&, so a failure in one makes the whole command fail. The private keys
  // are left readable by their owner alone.
  const std::string make =
      "cd " + keys.string() +
      " && openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-384 -out ec.pem 2>/dev/null"
      " && openssl pkey -in ec.pem -pubout -out ec.pub"
      " && openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out rsa.pem 2>/dev/null"
      " && openssl pkey -in rsa.pem -pubout -out rsa.pub && chmod 600 ec.pem rsa.pem";
  ASSERT_EQ(std::system(make.c_str()), 0);
  // A token life of 30 s is under the minute a token must have left to be used again, so two
  // results need two tokens. A server clock 600 s ahead puts the assertion's expiry in the past.
  const struct {
    const char* told;
    const char* key;
    std::vector<std::string> options;
    bool tokenUrlWrong;
    std::size_t tokens;  // granted; 0: none, and nothing sent
  } cases[] = {
      {"ES384", "ec", {}, false, 1},
      {"RS384", "rsa", {}, false, 1},
      {"a token that expires within the minute, asked for anew",
       "ec",
       {"--token-life", "30"},
       false,
       2},
      {"an aud that is not the token URL", "ec", {}, true, 0},
      {"an assertion expired by the server's clock", "ec", {"--clock-ahead", "600"}, false, 0},
  };
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.told);
    // The server is given the public half of the key pair, the courier the private half through
    // KeyFile.
    std::vector<std::string> options = {"--smart", (keys / (std::string(c.key) + ".pub")).string(),
                                        "--client", "desk-1"};
    options.insert(options.end(), c.options.begin(), c.options.end());
    // The number gives each run a folder of its own, so no server starts with the resources of the
    // run before.
    test::FhirServer server(table.dir.Path() / ("fhir" + std::to_string(++run)), options);
    TFhirOption option = Setting(server);
    option.Auth = "smart";
    option.ClientID = "desk-1";
    option.KeyFile = (keys / (std::string(c.key) + ".pem")).string();
    option.Scope = "system/Observation.c system/DiagnosticReport.c system/Patient.rs";
    // The added query leaves host, port and path alone, but the courier's token URL is no longer
    // the one the server expects as aud.
    if (c.tokenUrlWrong)
      option.TokenURL = "http://127.0.0.1:" + std::to_string(server.Port()) + "/auth/token?x";
    if (c.tokens) {
      EXPECT_EQ(Send(option).delivered, 2);
      // Kept in memory for the courier's life, unless it expires within the minute: each new
      // assertion has a jti of its own, or the endpoint would have refused it.
      std::size_t tokens = 0;
      // Counts tokens granted, not asked for: a request answered with another status adds 0.
      for (const Json& request : server.Requests())
        tokens += request["path"] == "/auth/token" && request["status"] == 200;
      EXPECT_EQ(tokens, c.tokens);
      EXPECT_EQ(HeldOnce(server), kBothResults);
      continue;
    }
    try {
      Send(option);
      ADD_FAILURE() << "sent without a token";
    } catch (const EhrError& error) {
      // Being denied a token counts as Unreachable and not as Refused, so the failure is not held
      // against the results themselves.
      EXPECT_EQ(error.GetCause(), EhrError::Cause::Unreachable);
      EXPECT_NE(std::string(error.what()).find("not authorized"), std::string::npos)
          << error.what();
    }
    EXPECT_TRUE(server.Transactions().empty());
  }
}

// Over HTTPS the server's certificate is checked against the authority and the host name, and the
// workstation's certificate shown only with a key its owner alone may read.
TEST_F(FhirCourierTest, MutualTlsChecksTheServerAndKeepsTheKeyPrivate) {
  const fs::path certificates = table.dir.Path() / "certificates";
  fs::create_directories(certificates);
  // The host name passed to the script is the one the certificate is made for, so the base URL
  // below must say localhost.
  ASSERT_EQ(std::system(("sh " + std::string(HL7_MAKE_CERTIFICATES) + " " + certificates.string() +
                         " localhost")
                            .c_str()),
            0);
  const auto file = [&](const char* name) { return (certificates / name).string(); };
  test::FhirServer server(table.dir.Path() / "fhir", {"--key", file("server.key"), "--cert",
                                                      file("server.pem"), "--ca", file("ca.pem")});
  TFhirOption option;
  option.BaseURL = "https://localhost:" + std::to_string(server.Port()) + "/fhir";
  option.Auth = "mtls";
  option.CertFile = file("client.pem");
  option.KeyFile = file("client.key");
  option.CAFile = file("ca.pem");
  option.TimeoutSeconds = 5;
  EXPECT_EQ(Send(option).delivered, 2);
  EXPECT_EQ(HeldOnce(server), kBothResults);

  // Returns the cause so the caller can compare it. If nothing is thrown it returns Unreachable,
  // which fails the callers' comparison with Refused as well.
  const auto refused = [&](const TFhirOption& changed, const char* said) {
    try {
      Send(changed);
      ADD_FAILURE() << "sent: " << said;
    } catch (const EhrError& error) {
      EXPECT_NE(std::string(error.what()).find(said), std::string::npos) << error.what();
      return error.GetCause();
    }
    return EhrError::Cause::Unreachable;
  };
  // Another base URL is another destination, so both results are due again and there is something
  // to send.
  TFhirOption byAddress = option;
  byAddress.BaseURL = "https://127.0.0.1:" + std::to_string(server.Port()) + "/fhir";
  EXPECT_EQ(refused(byAddress, "does not check"), EhrError::Cause::Refused)
      << "the certificate names localhost, not the address";
  TFhirOption systemAuthorities = byAddress;
  // Back to the host name the certificate carries, so the name is not what fails. The added path
  // makes a new destination, and with CAFile cleared the test's own authority is no longer named.
  systemAuthorities.BaseURL = option.BaseURL + "/other";
  systemAuthorities.CAFile.clear();
  EXPECT_EQ(refused(systemAuthorities, "does not check"), EhrError::Cause::Refused);
  // Comes last because the key stays readable by others from here on. Both results were already
  // delivered to this URL, so the key is refused even when nothing is due.
  fs::permissions(file("client.key"), fs::perms::group_read | fs::perms::others_read,
                  fs::perm_options::add);
  EXPECT_EQ(refused(option, "may be read by other users"), EhrError::Cause::Refused);
  // Still the two transactions of the first round: none of the refused rounds posted anything.
  EXPECT_EQ(server.Transactions().size(), 2u);
}

// The window's worker with a FHIR server: it delivers what waits, and its end cuts a wait for a
// server that holds the answer back short.
TEST_F(FhirCourierTest, TheLinkDeliversAndItsEndCutsAWaitForTheAnswerShort) {
  // The delay is far longer than the test may take, so the link is surely waiting for an answer
  // when it is ended.
  test::FhirServer server(table.dir.Path() / "fhir", {"--delay-ms", "60000"});
  // The link is given the path of a file and a key, not the open database of the fixture.
  const std::string path = (table.dir.Path() / "CHOLdata1.dat").string();
  std::mutex mutex;
  std::vector<EhrState> states;
  // Declared outside the block because it is set just before the link's destructor runs and
  // compared just after.
  auto stopped = std::chrono::steady_clock::now();
  {
    EhrLink link(path, "key", FhirDestinationOf(Setting(server)), [&](const EhrState& state) {
      std::lock_guard lock(mutex);
      states.push_back(state);
    });
    // Waits up to 20 s (400 times 50 ms) for the transaction to reach the server. Ending the link
    // sooner would not test a wait that is cut short.
    for (int i = 0; i < 400 && server.Transactions().empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(server.Transactions().size(), 1u);
    stopped = std::chrono::steady_clock::now();
  }
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(5))
      << "the link waited for the server's answer";
  // Restarts without the delay. The results whose answer never came are still due, and the second
  // link has to deliver them.
  server.Restart({});
  {
    EhrLink link(path, "key", FhirDestinationOf(Setting(server)), [&](const EhrState& state) {
      std::lock_guard lock(mutex);
      states.push_back(state);
    });
    // Stops early on a refusal, since such a result will not be delivered however long the test
    // waits. The checks below then show the failure.
    for (int i = 0; i < 400 && Refusals(Setting(server)).empty() &&
                    EhrOutbox(table.db, FhirDestination(server.Base())).Waiting() > 0;
         ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(EhrOutbox(table.db, FhirDestination(server.Base())).Waiting(), 0);
  // The first link's transaction had already reached the server, so this also shows that sending
  // it again doubled nothing.
  EXPECT_EQ(HeldOnce(server), kBothResults);
  std::lock_guard lock(mutex);
  // back() on an empty vector is undefined, so the test must stop here if no state was told.
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.back().kind, EhrState::Kind::Delivered);
}

TEST(HttpsClient, PlainHttpOnlyToThisComputer) {
  const EventFd never;
  HttpsClient client({}, never.Fd());
  // The address and the host name are reserved for documentation, so no real server is involved.
  // The last URL shows that a scheme other than HTTP is refused too.
  for (const char* url : {"http://192.0.2.1/fhir", "http://ehr.example.org/fhir", "ftp://x/y"}) {
    try {
      client.Send("GET", url, {}, {});
      ADD_FAILURE() << url;
    } catch (const EhrError& error) {
      EXPECT_EQ(error.GetCause(), EhrError::Cause::Refused) << url;
    }
  }
}

}  // namespace
}  // namespace tessel
