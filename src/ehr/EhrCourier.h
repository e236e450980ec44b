#pragma once

#include <string>

#include "ehr/ResultToDeliver.h"

namespace tessel {

// What carries results to one destination of the EHR, one at a time: an HL7 receiver's
// connection (Hl7Courier) or a FHIR server's (FhirCourier). One thread at a time.
class EhrCourier {
 public:
  enum class Outcome { Delivered, Refused };

  virtual ~EhrCourier() = default;

  // Delivers one revision of a result and reads the destination's answer: Delivered once it took
  // it, Refused (with its words in reason) when it refused it for its content, which sending it
  // again would not change. Throws EhrError when the destination cannot take it now or a setting
  // must change: the revision is sent again later, as it was.
  virtual Outcome Deliver(const ResultToDeliver& result, std::string& reason) = 0;
  // Ends a round of deliveries: what the courier holds open is closed, and opened afresh next.
  virtual void Drop() = 0;
};

}  // namespace tessel
