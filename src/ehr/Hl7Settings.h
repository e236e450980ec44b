#pragma once

#include "ehr/MllpClient.h"
#include "ehr/OruMessage.h"
#include "shell/Settings.h"

namespace tessel {

// The receiver as the [HL7] settings name it. Throws EhrError (Refused) for a port outside 1 to
// 65535 or a timeout outside 1 to 3600 seconds, naming the setting.
Hl7Endpoint Hl7EndpointOf(const THl7Option& option);
// Who the messages are from and for, and how they are acknowledged.
Hl7Parties Hl7PartiesOf(const THl7Option& option);

}  // namespace tessel
