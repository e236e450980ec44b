#pragma once

#include <string>

#include "ehr/ResultToDeliver.h"

namespace tessel {

// The most entries a transaction has: some servers take no larger conditional transaction.
inline constexpr int kMostTransactionEntries = 8;

// The FHIR R4 transaction Bundle (JSON) of one revision of a result, its entries as FhirEntries
// writes them, so a resend is the same bundle byte for byte. A Final revision creates its
// Patient, the meter's Device, the lipid panel's DiagnosticReport (a score in its conclusion)
// and an Observation per analyte, each only if none has its identifier. A WrongPatient revision
// puts the resources of the revision it withdraws (the one before it) in the state
// entered-in-error by conditional updates on their identifiers, with the patient they had. At
// most kMostTransactionEntries entries. Never throws but std::bad_alloc.
std::string FhirTransaction(const ResultToDeliver& result);

}  // namespace tessel
