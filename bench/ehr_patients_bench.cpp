// How long a patient found in the EHR by identifier takes to be in the register: the EHR's
// register filled with N patients (1,000 by default), then lookups of random ones, each the FHIR
// search and the patient taken into the local file, timed from the request to the commit.
//
//   ehr_patients_bench BASE_URL [PATIENTS] [LOOKUPS]
//
// BASE_URL: a FHIR server without authorization, such as tests/ehr/fhir_server.js --bench
// (docs/developer.md, "Running the benchmarks", says how to start one).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "EhrBench.h"
#include "ehr/EhrPatientSearch.h"
#include "shell/EventFd.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace tessel;
using namespace bench;

constexpr char kSystem[] = "urn:tesselhb:patient-identifier";

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: ehr_patients_bench BASE_URL [PATIENTS] [LOOKUPS]\n");
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const int patients = argc > 2 ? std::stoi(argv[2]) : 1000;
  const int lookups = argc > 3 ? std::stoi(argv[3]) : 100;
  TFhirOption option;
  option.BaseURL = argv[1];
  const EventFd never;
  FhirClient client(option, never.Fd());
  const auto filled = Clock::now();
  for (int i = 0; i < patients; ++i) {
    const std::string patient =
        R"({"resourceType":"Patient","identifier":[{"system":")" + std::string(kSystem) +
        R"(","value":"B-)" + std::to_string(i) +
        R"("}],"name":[{"family":"Łukasiewicz-Müller","given":["Zoë"]}],"birthDate":"1984-02-29","gender":"female"})";
    if (client.Request("POST", client.Base() + "/Patient", patient).status != 201) {
      std::fprintf(stderr, "the server did not take patient %d\n", i);
      return 1;
    }
  }
  std::printf("%d patients put in the EHR's register in %.1f s\n", patients,
              std::chrono::duration<double>(Clock::now() - filled).count());

  const fs::path dir =
      fs::temp_directory_path() / ("ehr_patients_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / "CHOLdata1.dat").string();
  MakeBacklog(path, 0);
  Database db(path, kKey);
  PatientRegister shown(db);
  EhrPatientSearch search(client, kSystem);
  std::mt19937 random(7);
  std::vector<double> times;
  for (int i = 0; i < lookups; ++i) {
    const std::string identifier =
        "B-" + std::to_string(std::uniform_int_distribution<int>(0, patients - 1)(random));
    const auto asked = Clock::now();
    const std::vector<EhrPatient> found = search.ByIdentifier(identifier);
    if (found.size() != 1) {
      std::fprintf(stderr, "%zu patients found for %s\n", found.size(), identifier.c_str());
      return 1;
    }
    shown.TakeFromEhr(found.front().patient, "2027-01-04 12:00:00");
    times.push_back(std::chrono::duration<double>(Clock::now() - asked).count());
  }
  std::sort(times.begin(), times.end());
  std::printf(
      "identifier to the patient in the register, %d lookups among %d: median %.1f ms, "
      "p95 %.1f ms, slowest %.1f ms\n",
      lookups, patients, times[times.size() / 2] * 1000, times[times.size() * 95 / 100] * 1000,
      times.back() * 1000);
  fs::remove_all(dir);
  return 0;
}
