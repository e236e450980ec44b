/*
 * Builds the transaction Bundle text for one revision: it gathers identity, patient, time,
 * observations and conclusion in a FhirResult, then lets FhirEntries write the entries between a
 * fixed head and tail.
 */
#include "ehr/FhirTransaction.h"

#include "export/FhirResources.h"

namespace tessel {

std::string FhirTransaction(const ResultToDeliver& result) {
  const ResultRevision& revision = result.revision;
  const bool withdrawn = revision.status == ResultRevision::Status::WrongPatient;
  FhirResult told;
  // A withdrawal is always the revision after the one it withdraws (ResultRevisions).
  told.identity = ResultIdentity(result.file, revision.row,
                                 withdrawn ? revision.revision - 1 : revision.revision);
  told.enteredInError = withdrawn;
  told.patient = &result.patient;
  told.meterId = result.meterId;
  if (result.measured) {
    told.effective = FhirDateTime(*result.measured);
    // Ten characters are the date alone, "2024-05-17" of "2024-05-17T08:30:00". The min keeps
    // resize from padding a shorter text with null characters.
    if (!result.timeKnown) told.effective.resize(std::min<std::size_t>(told.effective.size(), 10));
  }
  for (const DeliveredObservation& observation : result.observations) {
    const Analyte& analyte = *observation.analyte;
    // An analyte without a display goes into the conclusion; one that has a display but no mass
    // code is left out of the bundle.
    if (!HasDisplay(analyte)) {
      told.conclusion = ScoreConclusion(observation.facts);
    } else if (!analyte.mass.code.empty()) {
      told.observations.push_back(
          {analyte.observationName, analyte.columns.substr(1), observation.facts});
    }
  }
  std::string bundle = "{\"resourceType\":\"Bundle\",\"type\":\"transaction\",\"entry\":[\n";
  FhirEntries entries(true);
  entries.Append(bundle, told);
  return bundle + "\n]}\n";
}

}  // namespace tessel
