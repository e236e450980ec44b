/*
 * Fills Patient_info with made-up patients through one prepared insert inside one transaction.
 * Each bound value is computed from the patient's number alone, so equal counts give equal
 * registers from run to run.
 */
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "store/Sqlite.h"

namespace tessel::bench {

// Names from a few lists, so that a prefix matches as many as in a real register.
inline void FillPatients(tessel::Database& db, int patients) {
  const std::vector<std::string> firsts = {"Anna",  "Lena", "Wei",   "Jürgen", "Maria", "Paul",
                                           "Sofia", "Li",   "Jonas", "Emma",   "Noah",  "Mia"};
  const std::vector<std::string> lasts = {"Schmidt", "Müller", "Zhang", "Schneider", "Fischer",
                                          "Wang",    "Weber",  "Meyer", "Wagner",    "Li",
                                          "Becker",  "Schulz", "Chen",  "Hoffmann",  "Koch"};
  tessel::Transaction transaction(db);
  // fProviderID is a literal, so parameter 2 is fIdentifier, not the second column listed.
  tessel::Statement insert(db,
                           "INSERT INTO Patient_info (fID, fProviderID, fIdentifier, fFirstName, "
                           "fLastName, fFullName, fBirthDate, fGender) VALUES (?, -1000, ?, ?, ?, "
                           "?, ?, ?)");
  // Numbers start at 1 and become fID; clinic_patients_bench gives its results to patient 1.
  for (int i = 1; i <= patients; ++i) {
    const std::string& first = firsts[static_cast<std::size_t>(i) % firsts.size()];
    // Every third patient gets a numbered surname: 21 is Emma Schneider-21, while 22 is plain Noah
    // Schneider.
    const std::string last = lasts[static_cast<std::size_t>(i / 7) % lasts.size()] +
                             (i % 3 ? "" : "-" + std::to_string(i % 997));
    char birth[32];
    // Days stop at 28, so every month has them: patient 21 is born 1951-10-22.
    std::snprintf(birth, sizeof birth, "%04d-%02d-%02d 00:00:00.000", 1930 + i % 90, 1 + i % 12,
                  1 + i % 28);
    // SQLite refuses new bindings on a stepped statement until it is reset.
    insert.Reset();
    insert.Bind(1, static_cast<std::int64_t>(i));
    insert.Bind(2, "MRN-" + std::to_string(1000000 + i));
    insert.Bind(3, first);
    insert.Bind(4, last);
    insert.Bind(5, first + " " + last);
    insert.Bind(6, std::string(birth));
    insert.Bind(7, static_cast<std::int64_t>(i % 4));
    insert.Step();
  }
  transaction.Commit();
}

}  // namespace tessel::bench
