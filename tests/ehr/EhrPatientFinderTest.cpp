// The search of the EHR's register as a user types, against an EHR's FHIR server we did not write
// (@medplum/fhir-router over its in-memory repository).

#include "ehr/EhrPatientFinder.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "support/FhirServer.h"

namespace tessel {
namespace {

using namespace std::chrono_literals;
using Json = test::FhirServer::Json;

// Checks how typed text is split into query fields, then runs the finder against a live FHIR
// server. Text typed key by key goes in through Ask, and the answers come back through a callback
// into a collector that the test thread waits on. The collector locks its list, so the callback
// may come from another thread.
TEST(EhrQueryOf, AnIdentifierANameAndABirthDate) {
  // With several words the first is the given name and the last the family name. A middle name is
  // dropped: "Anna Maria Schmidt 1970-03-05" leaves Maria out of the query.
  const struct {
    const char* typed;
    const char *identifier, *family, *given, *birthDate;
  } cases[] = {
      {"MRN-3901", "MRN-3901", "", "", ""},
      {"  MRN-3901 ", "MRN-3901", "", "", ""},
      {"Müller", "", "Müller", "", ""},
      {"Zoë Łukasiewicz-Müller", "", "Łukasiewicz-Müller", "Zoë", ""},
      {"Anna Maria Schmidt 1970-03-05", "", "Schmidt", "Anna", "1970-03-05"},
      {"1970-03-05", "", "", "", "1970-03-05"},
      {"", "", "", "", ""},
  };
  for (const auto& c : cases) {
    const EhrQuery query = EhrQueryOf(c.typed);
    EXPECT_EQ(query.identifier, c.identifier) << c.typed;
    EXPECT_EQ(query.family, c.family) << c.typed;
    EXPECT_EQ(query.given, c.given) << c.typed;
    EXPECT_EQ(query.birthDate, c.birthDate) << c.typed;
  }
}

// Must outlive the finder whose callback refers to it, so the test declares it outside the
// finder's block.
class Answers {
 public:
  void Tell(const EhrPatientsFound& found) {
    std::lock_guard lock(mutex_);
    told_.push_back(found);
    changed_.notify_all();
  }
  // The answers once there are count of them, within 20 s.
  std::vector<EhrPatientsFound> Await(std::size_t count) {
    std::unique_lock lock(mutex_);
    // A timeout is not reported here. The caller gets whatever has arrived, perhaps nothing, and
    // must check the size before indexing.
    changed_.wait_for(lock, 20s, [&] { return told_.size() >= count; });
    return told_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<EhrPatientsFound> told_;
};

TEST(EhrPatientFinder, AWordTypedIsOneRequestAndAnEhrAwayIsSaid) {
  test::TempDir dir;
  const auto seed = dir.Path() / "seed.json";
  // The stream is a temporary, closed at the end of this statement, so the seed is complete on
  // disk before the server starts.
  std::ofstream(seed)
      << Json::array({{{"resourceType", "Patient"},
                       {"identifier",
                        {{{"system", "urn:tesselhb:patient-identifier"}, {"value", "MRN-3901"}}}},
                       {"name", {{{"family", "Łukasiewicz-Müller"}, {"given", {"Zoë"}}}}}}})
             .dump();
  test::FhirServer server(dir.Path() / "fhir", {"--seed", seed.string()});
  TFhirOption option;
  option.BaseURL = server.Base();
  option.TimeoutSeconds = 5;
  Answers answers;
  {
    EhrPatientFinder finder(
        option, "urn:tesselhb:patient-identifier",
        [&](const EhrPatientsFound& found) { answers.Tell(found); }, 300ms);
    const std::string typed = "MRN-3901";
    // Eight prefixes, "M" to "MRN-3901", 30 ms apart, so each follows the last well within the
    // finder's 300 ms.
    for (std::size_t i = 1; i <= typed.size(); ++i) {
      finder.Ask(typed.substr(0, i));
      std::this_thread::sleep_for(30ms);  // a typist's speed
    }
    const std::vector<EhrPatientsFound> told = answers.Await(1);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].text, "MRN-3901");
    EXPECT_EQ(told[0].kind, EhrPatientsFound::Kind::Found);
    ASSERT_EQ(told[0].patients.size(), 1u);
    EXPECT_EQ(told[0].patients[0].patient.FullName(), "Zoë Łukasiewicz-Müller");
    std::size_t searches = 0;
    // rfind with position 0 matches at the start of the path alone, and the comparison adds 0 or
    // 1.
    for (const Json& request : server.Requests())
      searches += request["path"].get<std::string>().rfind("/fhir/Patient?", 0) == 0;
    EXPECT_EQ(searches, 1u) << "one request for the word, none for each key";

    server.Stop();
    finder.Ask("MRN-5");
    // The count runs from the start of the test, as answers are never cleared: away[0] is the
    // earlier find, away[1] the failure.
    const std::vector<EhrPatientsFound> away = answers.Await(2);
    ASSERT_EQ(away.size(), 2u);
    EXPECT_EQ(away[1].kind, EhrPatientsFound::Kind::Unreachable);
    EXPECT_NE(away[1].reason.find("cannot be reached"), std::string::npos) << away[1].reason;
  }
}

}  // namespace
}  // namespace tessel
