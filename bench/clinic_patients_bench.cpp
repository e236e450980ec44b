// How fast patients travel through a clinic store: a workstation with N patients (100,000 by
// default) and 10,000 results sends them; its 10,000 results given to one patient reach the store;
// a second workstation takes the N patients; and a look that finds nothing new, as the window's
// link makes every few seconds.
//
//   clinic_patients_bench SOCKET_DIR [PATIENTS]
//
// SOCKET_DIR holds the socket of a running cluster where the user postgres may log in without a
// password, such as one started by tests/clinic/cluster.sh.

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "PatientFill.h"
#include "Seconds.h"
#include "clinic/ClinicOutbox.h"
#include "clinic/ClinicSchema.h"
#include "clinic/Postgres.h"
#include "store/DatabaseFile.h"
#include "store/PatientAssignments.h"
#include "store/PatientRegister.h"
#include "store/Sqlite.h"

namespace {

using tessel::bench::Seconds;

constexpr char kKey[] = "Rk4Tq8Wz2Pm";
constexpr int kResults = 10000;

// The peer: the sqlcipher shell inserting as many patients into a new file's register in one
// transaction, each with a statement of verb ("INSERT", "INSERT OR FAIL"). The floor of a take's
// writes, measured in the same run.
double ShellInserts(const std::filesystem::path& work, int patients, const char* verb) {
  const std::filesystem::path file = work / "shell.dat";
  std::filesystem::remove(file);
  tessel::CreateDatabaseFile(file.string(), kKey);
  const std::filesystem::path sql = work / "shell.sql";
  {
    std::ofstream out(sql);
    out << "PRAGMA key = '" << kKey << "';\nPRAGMA cipher_page_size = 4096;\nBEGIN;\n";
    for (int i = 1; i <= patients; ++i) {
      out << verb
          << " INTO Patient_info (fID, fProviderID, fIdentifier, fIdentifierSystem, fFirstName, "
             "fLastName, fFullName, fBirthDate, fGender) VALUES ("
          << i << ", -1000, 'MRN-" << 1000000 + i << "', 'urn:x', 'Anna', 'Schmidt-" << i % 997
          << "', 'Anna Schmidt-" << i % 997 << "', '1970-01-01 00:00:00.000', 2);\n";
    }
    out << "COMMIT;\n";
  }
  const std::string command = "sqlcipher " + file.string() + " < " + sql.string() + " > /dev/null";
  return Seconds([&] {
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "clinic_patients_bench: the sqlcipher shell failed\n");
      std::exit(1);
    }
  });
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: clinic_patients_bench SOCKET_DIR [PATIENTS]\n");
    return 2;
  }
  const std::string socketDir = argv[1];
  const int patients = argc > 2 ? std::atoi(argv[2]) : 100000;
  const std::string name = "clinic_patients_bench_" + std::to_string(::getpid());
  const auto work = std::filesystem::temp_directory_path() / name;
  std::filesystem::create_directories(work);
  tessel::PgConnection("host=" + socketDir + " user=postgres dbname=postgres")
      .Execute("CREATE DATABASE " + name);
  const std::string store = "host=" + socketDir + " dbname=" + name + " user=";
  {
    tessel::PgConnection owner(store + "postgres");
    tessel::SetUpClinicSchema(owner);
    for (const char* desk : {"_front", "_lab"})
      tessel::AddWorkstation(owner, name + desk);
  }
  const auto file = [&](const char* desk) {
    const std::string path = (work / (std::string(desk) + ".dat")).string();
    tessel::CreateDatabaseFile(path, kKey);
    return path;
  };
  tessel::Database front(file("front"), kKey);
  tessel::bench::FillPatients(front, patients);
  {
    tessel::Transaction transaction(front);
    tessel::Statement insert(front,
                             "INSERT INTO Result_Log (fMeterID, fDateTime) VALUES "
                             "(' LP-000123', '2026-12-01 10:00:00.000')");
    for (int i = 0; i < kResults; ++i) {
      insert.Reset();
      insert.Step();
    }
    transaction.Commit();
  }
  tessel::ClinicOutbox frontOutbox(front, store + name + "_front");
  tessel::PgConnection frontClinic(store + name + "_front");
  std::printf("%d results and %d patients sent in %.2f s\n", kResults, patients,
              Seconds([&] { frontOutbox.Send(frontClinic); }));

  tessel::PatientAssignments assignments(front, tessel::ThisActor());
  assignments.Assign(assignments.RowsWithoutPatient("LP-000123"), 1);
  std::printf("%d results given to a patient reach the store in %.2f s\n", kResults,
              Seconds([&] { frontOutbox.Send(frontClinic); }));

  const std::string labPath = file("lab");
  tessel::Database lab(labPath, kKey);
  tessel::ClinicOutbox labOutbox(lab, store + name + "_lab");
  tessel::PgConnection labClinic(store + name + "_lab");
  // A download at the second workstation meanwhile: a result stored every 20 ms on a connection
  // of its own, as the window's, and the longest its commit waited for the take.
  std::atomic<bool> taking = true;
  double longestStore = 0;
  std::thread download([&] {
    tessel::Database window(labPath, kKey);
    while (taking) {
      longestStore = std::max(longestStore, Seconds([&] {
                                tessel::Transaction transaction(window);
                                window.Execute(
                                    "INSERT INTO Result_Log (fMeterID, fDateTime) VALUES "
                                    "(' LP-000124', '2026-12-01 10:00:00.000')");
                                transaction.Commit();
                              }));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  const double took = Seconds([&] { labOutbox.Send(labClinic); });
  taking = false;
  download.join();
  std::printf(
      "%d patients taken by a second workstation in %.2f s; a result stored meanwhile "
      "waited %.0f ms at most\n",
      patients, took, 1000 * longestStore);
  std::printf(
      "the sqlcipher shell inserting %d patients in one transaction: %.2f s as INSERT, "
      "%.2f s as INSERT OR FAIL\n",
      patients, ShellInserts(work, patients, "INSERT"),
      ShellInserts(work, patients, "INSERT OR FAIL"));
  std::printf("a look that finds nothing new: %.1f ms\n",
              1000 * Seconds([&] { labOutbox.Send(labClinic); }));
  std::printf("waiting afterwards: %lld at the first, %lld at the second\n",
              static_cast<long long>(frontOutbox.Waiting() + frontOutbox.PatientChangesWaiting()),
              static_cast<long long>(labOutbox.Waiting() + labOutbox.PatientChangesWaiting()));
  std::filesystem::remove_all(work);
  return 0;
}
