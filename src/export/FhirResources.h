#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "export/FhirBundle.h"
#include "store/Patient.h"

namespace tessel {

// The program's identifier systems: a result's resources by the revision of the result they
// tell (ResultIdentity), a meter's Device by its meter ID.
inline constexpr std::string_view kResultIdentifierSystem = "urn:tesselhb:result";
inline constexpr std::string_view kMeterIdentifierSystem = "urn:tesselhb:meter";

// A result revision's identity, the same wherever it is told: the local file's identity, the
// row's number and the revision of its patient (0 for a row never given one), "FILE.ROW.REV".
std::string ResultIdentity(std::string_view file, std::int64_t row, std::int64_t revision);

// A value of a FHIR search's query: what FHIR's search syntax reads in it (\ | , $) escaped with
// a backslash, then what a query does not carry percent-encoded, so that the value cannot add a
// condition of its own.
std::string FhirSearchValue(std::string_view text);

// "urn:uuid:" and a name-based UUID of name: the first 128 bits of its SHA-256 digest, marked as
// version 8 (RFC 9562), so a name gives the same entry name in every bundle.
std::string NameUuidUrn(std::string_view name);

// One analyte of a result as an Observation tells it.
struct FhirObservation {
  std::string_view name;  // the analyte's Observation name
  std::string_view key;   // what its identifier adds to the result's identity
  ObservationFacts facts;
};

// One result as FHIR resources tell it: its report, an Observation per analyte with a LOINC
// term, the meter's Device and the patient.
struct FhirResult {
  std::string identity;         // ResultIdentity; "" when the result has none to tell
  bool enteredInError = false;  // the resources of a revision withdrawn from its patient
  const Patient* patient = nullptr;
  std::string meterId;
  std::string effective;  // FhirDateTime, the date alone, or ""
  std::string source;     // meta.source, "" for none
  std::vector<FhirObservation> observations;
  std::string conclusion;  // what the report says in words: a score without a LOINC term
};

// Writes results as the entries of a bundle, each entry a JSON object on a line of its own
// after the first ("{...},\n{...}"). In a transaction every entry with an identifier is a
// conditional create on it (request.ifNoneExist), or for entered-in-error a conditional update,
// and is named by a NameUuidUrn of its identifier, so the same results make the same bundle and a
// server that honours the conditions takes each resource once however often it is sent. A
// collection names its entries with newUrn. A Patient and a Device are written once per writer.
class FhirEntries {
 public:
  FhirEntries(bool transaction, std::function<std::string()> newUrn = RandomUuidUrn)
      : transaction_(transaction), newUrn_(std::move(newUrn)) {}

  // Appends the result's entries to out, a separator before each but the writer's first.
  void Append(std::string& out, const FhirResult& result);
  std::size_t Count() const { return count_; }

 private:
  std::string& Begin(std::string& out, const std::string& urn);
  // Ends an entry of a resource of the type: in a transaction with its request, a conditional
  // create on condition (a query, "" for a plain create) or a conditional update.
  void End(std::string& out, std::string_view type, const std::string& condition, bool update);
  std::string UrnOf(std::string_view system, std::string_view value);

  const bool transaction_;
  const std::function<std::string()> newUrn_;
  std::map<std::string, std::string> patients_;  // identifier → its Patient's entry name
  std::map<std::string, std::string> devices_;   // meter ID → its Device's entry name
  std::size_t count_ = 0;
};

}  // namespace tessel
