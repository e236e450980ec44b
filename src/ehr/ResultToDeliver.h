#pragma once

#include <optional>
#include <string>
#include <vector>

#include "export/FhirBundle.h"
#include "shell/Analytes.h"
#include "shell/DateTime.h"
#include "store/Patient.h"
#include "store/ResultRevisions.h"

namespace tessel {

class Database;

// One analyte of a result as a receiver is told it.
struct DeliveredObservation {
  const Analyte* analyte = nullptr;
  ObservationFacts facts;  // a score's code is its local one, its value the number it gave
};

// A revision of a result's patient with what a receiver is sent of it, read from the local file.
struct ResultToDeliver {
  ResultRevision revision;
  std::string file;  // the local file's identity (LocalFileIdentity)
  Patient patient;   // the revision's: the new one for Final, the old one for WrongPatient
  std::string meterId;
  std::optional<TDateTime> measured;  // unknown when the meter's date was not stored
  bool timeKnown = false;             // false: the meter's time was unreadable, the date holds
  std::vector<DeliveredObservation> observations;  // the analytes the row has, in table order
};

// Reads the revision's row (from the result table or the history) and patient; nothing when
// either is gone from the file. Throws DatabaseError.
std::optional<ResultToDeliver> ReadResultToDeliver(Database& local, const ResultRevision& revision,
                                                   const std::string& file);

}  // namespace tessel
