#pragma once

#include <string>

#include "ehr/ResultToDeliver.h"
#include "shell/DateTime.h"

namespace tessel {

// Who a message is from and for, and how it is acknowledged: the [HL7] settings.
struct Hl7Parties {
  std::string sendingFacility;       // MSH-4
  std::string receivingApplication;  // MSH-5
  std::string receivingFacility;     // MSH-6
  std::string processingId = "P";    // MSH-11: P production, T training, D debugging
  std::string acceptAck;             // MSH-15: empty for original mode, else AL, NE, ER or SU
  std::string applicationAck;        // MSH-16: likewise
};

// The message control ID (MSH-10) of a revision of a result: the local file's identity, the
// row's number and the revision, so that every resend of a revision carries the same one and the
// next revision another.
std::string Hl7ControlId(const std::string& file, std::int64_t row, std::int64_t revision);

// One HL7 v2.5.1 ORU^R01 for a revision of a result, its segments separated by carriage returns
// (none after the last: some receivers read an empty segment there and refuse the message):
// MSH (sent now, UNICODE UTF-8), PID (the patient's identifier with its system as the assigning
// authority, name, birth date and sex), ORC and OBR (the filler order number the same for every
// revision of the result, the lipid panel, the measurement's time, the status F, or C for a
// withdrawal), one OBX per analyte the row has (LOINC by unit or the local code; NM, or SN for a
// comparator; the digits as the meter sent them; UCUM units; H or L; F, X without a value, or W
// for a withdrawal; the measurement's time, the operator, the meter's ID) and SPM (capillary
// blood). Every text is escaped (Hl7Escaped). Never throws but std::bad_alloc.
std::string OruR01(const ResultToDeliver& result, const Hl7Parties& parties,
                   const std::string& operatorName, TDateTime now);

}  // namespace tessel
