/*
 * Sends one revision over an HL7 link and judges the acknowledgement. An answer is matched to the
 * message by control ID before its verdict counts; a verdict on the content is returned, and
 * anything that may pass later is thrown.
 */
#include "ehr/Hl7Courier.h"

#include <optional>

#include "ehr/EhrError.h"
#include "ehr/Hl7Ack.h"

namespace tessel {

std::string Hl7Destination(const std::string& host, int port) {
  return "hl7:" + host + ":" + std::to_string(port);
}

EhrCourier::Outcome Hl7Courier::Deliver(const ResultToDeliver& result, std::string& reason) {
  const ResultRevision& revision = result.revision;
  // The ID comes from file, row and revision alone, so repeated attempts share it although each
  // message is built with a new time.
  const std::string controlId = Hl7ControlId(result.file, revision.row, revision.revision);
  std::optional<Hl7Ack> ack;
  for (int wrong = 1;; ++wrong) {
    ack = ParseHl7Ack(link_->Exchange(OruR01(result, parties_, operator_, Now())));
    if (ack && ack->Judged() && ack->controlId == controlId) break;
    // Whatever the connection holds now belongs to no message: it is not read on.
    link_->Drop();
    // wrong starts at 1, so with kWrongAnswers at 3 the third wrong answer throws: three exchanges
    // at most.
    if (wrong < kWrongAnswers) continue;
    if (!ack || !ack->Judged()) {
      throw EhrError(
          EhrError::Cause::Unreachable,
          "The EHR's receiver answered with no acknowledgement of the message " + controlId + ".");
    }
    throw EhrError(EhrError::Cause::Unreachable, "The EHR's receiver acknowledged the message " +
                                                     ack->controlId + " instead of " + controlId +
                                                     ": the message is sent again later.");
  }
  reason = ack->code + (ack->words.empty() ? "" : ": " + ack->words);
  // The loop ends only with a judged acknowledgement, so both dereferences hold a value.
  switch (*ack->Judged()) {
    case Hl7Ack::Verdict::Delivered:
      return Outcome::Delivered;
    case Hl7Ack::Verdict::Refused:
      return Outcome::Refused;
    case Hl7Ack::Verdict::Retry:
      break;
  }
  throw EhrError(EhrError::Cause::Unreachable, "The EHR's receiver cannot take the message " +
                                                   controlId + " now (" + reason + ").");
}

}  // namespace tessel
