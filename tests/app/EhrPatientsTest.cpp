// tesselctl patients find against an EHR's FHIR server we did not write (@medplum/fhir-router over
// its in-memory repository), its register seeded with the clinic's patients.

#include <filesystem>
#include <fstream>
#include <string>

#include "support/FhirServer.h"
#include "support/Tesselctl.h"

namespace tessel {
namespace {

namespace fs = std::filesystem;
using Json = test::FhirServer::Json;

// The register's patients also carry an identifier of another system, so a search has to match on
// system and value together. The error text expected for MRN-404 shows both, joined by a bar.
constexpr char kSystem[] = "urn:tesselhb:patient-identifier";

// Builds one Patient with two identifiers. The foreign one comes first and has the same value,
// X-1, for every patient, so code that took the first identifier without looking at its system
// would mix them all up.
Json EhrPatient(const char* identifier, const char* family, std::vector<const char*> given,
                const char* birthDate, const char* gender) {
  Json patient = {
      {"resourceType", "Patient"},
      {"identifier",
       {{{"system", "urn:oid:1.2.276.0.99.7"}, {"value", "X-1"}},
        {{"system", kSystem}, {"value", identifier}, {"assigner", {{"display", "Clinic North"}}}}}},
      {"name", {{{"use", "official"}, {"family", family}, {"given", given}}}},
      {"gender", gender}};
  // An empty birth date leaves the element out, because an empty string is no valid FHIR date. The
  // pointer is dereferenced, so it must not be null.
  if (*birthDate) patient["birthDate"] = birthDate;
  return patient;
}

class EhrPatientsTest : public test::TesselctlTest {
 protected:
  // The stream is a temporary, so the register is flushed and closed before a test starts its
  // server on it. MRN-5 is there twice to make an identifier ambiguous, and MRN-1 and MRN-2 share
  // a name so that only the birth date tells them apart.
  EhrPatientsTest() {
    std::ofstream(seed) << Json::array(
                               {EhrPatient("MRN-3901", "Łukasiewicz-Müller", {"Zoë", "Maria"},
                                           "1984-02-29", "female"),
                                EhrPatient("MRN-5", "Berg", {"Eva"}, "1990-01-01", "female"),
                                EhrPatient("MRN-5", "Berg", {"Eva"}, "1990-01-01", "female"),
                                EhrPatient("MRN-1", "Schmidt", {"Anna"}, "1970-03-05", "female"),
                                EhrPatient("MRN-2", "Schmidt", {"Anna"}, "1981-07-14", "female")})
                               .dump();
  }

  // Needs a started server, since its base address goes into the settings. It may be called again
  // within a test: both files are written anew.
  void Aim(const test::FhirServer& server,
           fs::perms perms = fs::perms::owner_read | fs::perms::owner_write) {
    const fs::path token = dir.Path() / "fhir.token";
    std::ofstream(token) << "s3cret\n";
    // This sets the whole mode instead of adding to it, so the result does not depend on the
    // umask, and a second call takes back a read bit that an earlier one gave.
    fs::permissions(token, perms);
    std::ofstream(dir.Path() / "APP.INI")
        << "[FHIR]\nBaseURL=" << server.Base() << "\nAuth=token\nTokenFile=" << token.string()
        << "\nTimeoutSeconds=5\n";
  }
  std::string Listed() { return Run({"patients", "list"}).out; }

  // Initialised before the constructor's body runs, which writes to this path. The directory comes
  // from the base class and so exists by then.
  const fs::path seed = dir.Path() / "seed.json";
};

TEST_F(EhrPatientsTest, APatientFoundByIdentifierIsAddedAsTheEhrHasItAndNobodyOnAGuess) {
  test::FhirServer server(dir.Path() / "fhir", {"--token", "s3cret", "--seed", seed.string()});
  Aim(server);
  const Finished found = Run({"patients", "find", "--identifier", "MRN-3901"});
  ASSERT_EQ(found.exitCode, 0) << found.err;
  EXPECT_EQ(found.out,
            "Added the patient MRN-3901 from the EHR: Zoë Maria Łukasiewicz-Müller, born "
            "1984-02-29, female.\n");
  // The comparison ends after "read ", which leaves open what the program prints there.
  const Finished shown = Run({"patients", "show", "MRN-3901"});
  EXPECT_NE(shown.out.find("Identifier system: urn:tesselhb:patient-identifier\nName: Zoë Maria "
                           "Łukasiewicz-Müller\nBirth date: 1984-02-29\nGender: female\nSource: "
                           "the EHR, read "),
            std::string::npos)
      << shown.out;

  const Finished unknown = Run({"patients", "find", "--identifier", "MRN-404"});
  EXPECT_EQ(unknown.exitCode, 1);
  EXPECT_NE(unknown.err.find("knows no patient with the identifier "
                             "urn:tesselhb:patient-identifier|MRN-404: nobody was added"),
            std::string::npos)
      << unknown.err;
  // The two entries are alike in every field, and the command still has to refuse instead of
  // taking either.
  const Finished twice = Run({"patients", "find", "--identifier", "MRN-5"});
  EXPECT_EQ(twice.exitCode, 1);
  EXPECT_NE(twice.err.find("has 2 patients with the identifier"), std::string::npos) << twice.err;
  // The exit codes alone would not show that the two failed searches stored nothing, so the
  // workstation's own list is read.
  const std::string listed = Listed();
  EXPECT_NE(listed.find("MRN-3901"), std::string::npos);
  EXPECT_EQ(listed.find("MRN-404"), std::string::npos);
  EXPECT_EQ(listed.find("MRN-5"), std::string::npos) << "never a guess";
  // The token file ends in a line break, and the header must carry the token without it.
  for (const Json& request : server.Requests())
    EXPECT_EQ(request["authorization"], "Bearer s3cret");
}

TEST_F(EhrPatientsTest, TheRegistersPatientIsUpdatedToTheEhrsAndANameSearchListsOnly) {
  test::FhirServer server(dir.Path() / "fhir", {"--token", "s3cret", "--seed", seed.string()});
  Aim(server);
  // The name is misspelt and the birth date and gender are missing, so the update has something to
  // change in each. That the identifier is known already is what makes the answer "Updated" and
  // not "Added".
  ASSERT_EQ(Run({"patients", "add", "--identifier", "MRN-1", "--name", "Ana Schmit"}).exitCode, 0);
  const Finished found = Run({"patients", "find", "--identifier", "MRN-1"});
  ASSERT_EQ(found.exitCode, 0) << found.err;
  EXPECT_EQ(found.out,
            "Updated the patient MRN-1 from the EHR: Anna Schmidt, born 1970-03-05, female.\n");

  // MRN-1 and MRN-2 both match the name; the birth date 1981-07-14 leaves only MRN-2, so the list
  // has one row below its title.
  const Finished named =
      Run({"patients", "find", "--name", "Anna Schmidt", "--birth-date", "1981-07-14"});
  ASSERT_EQ(named.exitCode, 0) << named.err;
  EXPECT_EQ(named.out,
            "Identifier\tName\tBirth date\tGender\tAssigned by\n"
            "MRN-2\tAnna Schmidt\t1981-07-14\tfemale\tClinic North\n");
  EXPECT_EQ(Listed().find("MRN-2"), std::string::npos) << "a name search adds nobody";
  EXPECT_EQ(Run({"patients", "find", "--name", "Nobody Here"}).exitCode, 1);
}

TEST_F(EhrPatientsTest, AnEhrAwayOrATokenOthersMayReadAddsNobody) {
  test::FhirServer server(dir.Path() / "fhir", {"--token", "s3cret", "--seed", seed.string()});
  Aim(server, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  EXPECT_EQ(Run({"patients", "find", "--identifier", "MRN-3901"}).exitCode, 7);
  // No request at all means that the token file was refused before the server was contacted.
  EXPECT_TRUE(server.Requests().empty());
  // The permissions are put right before the server stops, so the next failure can come only from
  // the server being away. Its exit code, 6, differs from the 7 of the refused token file.
  Aim(server);
  server.Stop();
  const Finished away = Run({"patients", "find", "--identifier", "MRN-3901"});
  EXPECT_EQ(away.exitCode, 6) << away.err;
  EXPECT_NE(away.err.find("cannot be reached"), std::string::npos) << away.err;
  EXPECT_EQ(Listed().find("MRN-3901"), std::string::npos);
}

}  // namespace
}  // namespace tessel
