/*
 * Turns the [HL7] settings into the endpoint to connect to and the parties named in messages,
 * refusing numbers out of range before a connection is tried.
 */
#include "ehr/Hl7Settings.h"

#include "ehr/EhrError.h"

namespace tessel {

Hl7Endpoint Hl7EndpointOf(const THl7Option& option) {
  // Port 0 is rejected too, as no receiver can be reached there; 65535 is the highest TCP port.
  if (option.Port < 1 || option.Port > 65535) {
    throw EhrError(EhrError::Cause::Refused,
                   "[HL7] Port is " + std::to_string(option.Port) +
                       ": set it to the port the EHR's receiver listens on (1-65535).");
  }
  // The lower limit rules out a wait of zero, the upper one keeps a wait to an hour.
  if (option.AckTimeoutSeconds < 1 || option.AckTimeoutSeconds > 3600) {
    throw EhrError(EhrError::Cause::Refused, "[HL7] AckTimeoutSeconds is " +
                                                 std::to_string(option.AckTimeoutSeconds) +
                                                 ": set it to 1-3600 seconds.");
  }
  Hl7Endpoint endpoint;
  endpoint.host = option.Host;
  endpoint.port = option.Port;
  endpoint.caFile = option.CAFile;
  endpoint.certFile = option.CertFile;
  endpoint.keyFile = option.KeyFile;
  endpoint.answer = std::chrono::seconds(option.AckTimeoutSeconds);
  return endpoint;
}

Hl7Parties Hl7PartiesOf(const THl7Option& option) {
  // The values are matched by position, so their order must follow that of Hl7Parties.
  return {option.SendingFacility,   option.ReceivingApplication,
          option.ReceivingFacility, option.ProcessingID,
          option.AcceptAck,         option.ApplicationAck};
}

}  // namespace tessel
