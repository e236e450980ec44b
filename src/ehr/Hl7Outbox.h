#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ehr/MllpClient.h"
#include "ehr/OruMessage.h"
#include "shell/Actor.h"
#include "store/Outbox.h"
#include "store/ResultRevisions.h"

namespace tessel {

class Database;

// A message the receiver refused, as the user is shown it.
struct Hl7Refusal {
  std::int64_t seq = 0;  // the revision's number, as tesselctl deliver retry takes it
  std::int64_t row = 0;  // the result's
  std::string patient;   // the revision's patient, "Anna Schmidt (MRN-0042)", or "" when gone
  std::string reason;    // in the receiver's words
};

// What a send did.
struct Hl7Sent {
  std::int64_t delivered = 0;  // messages the receiver acknowledged with AA or CA
  std::int64_t refused = 0;    // messages it refused (AE, CR), set aside by this send
};

// The local file's side of delivering results to one HL7 receiver: every revision of a result's
// patient (ResultRevisions) numbered above the mark the outbox keeps for the receiver, sent in
// their order as one ORU^R01 each, in lockstep: a message, its acknowledgement, the next. The
// mark moves past a revision once the receiver acknowledged it (AA, CA), or refused it for its
// content (AE, CR), which is set aside with the receiver's words and holds nothing behind it. An
// answer that is no acknowledgement of the message sent (its MSA-2 is not the message's MSH-10),
// a refusal for now (AR, CE) and every failure of the connection leave the mark where it is and
// end the send: the caller drops the connection and tries again later, and the revision is sent
// again under the same MSH-10, so a receiver that keys on it takes it once.
//
// A revision whose row or patient is gone from the file is set aside with a sentence that says
// so. Reads of the local file end before a message goes out. One thread at a time.
class Hl7Outbox {
 public:
  // The destination's name in the outbox: the receiver's host and port.
  static std::string Destination(const std::string& host, int port);

  Hl7Outbox(Database& local, const Hl7Endpoint& endpoint, Hl7Parties parties,
            std::string operatorName);

  // Revisions that wait. Throws DatabaseError.
  std::int64_t Waiting();
  // The revisions the receiver refused, in their order, with its words. Throws DatabaseError.
  std::vector<OutboxRefusal> Refusals();
  // The refused messages with their results and patients, in their order. Throws DatabaseError.
  std::vector<Hl7Refusal> RefusedMessages();
  // Sets a refused message aside for good, audited with who and when; false when it is not
  // refused. Throws DatabaseError.
  bool Dismiss(std::int64_t seq, const Actor& actor);
  // When the oldest revision that waits was made ("YYYY-MM-DD HH:MM"), "" when none waits.
  // Throws DatabaseError.
  std::string OldestWaiting();
  // The local time of the last acknowledgement, "" when there was none. Throws DatabaseError.
  std::string LastDelivered();

  static constexpr int kWrongAnswers = 3;

  // Sends what waits, one message at a time, through link. Throws EhrError (what was
  // acknowledged before stays confirmed) or DatabaseError.
  Hl7Sent Send(Hl7Exchange& link);
  // Sends one refused revision again; acknowledged, it is refused no more. Throws EhrError, also
  // when the revision is not refused or its result has a newer revision (it would reach the
  // receiver after its correction), or DatabaseError.
  void Retry(std::int64_t seq, Hl7Exchange& link);

 private:
  enum class Outcome { Delivered, Refused };
  // Sends one revision and reads its acknowledgement; reason: the receiver's words of a refusal.
  Outcome Deliver(const ResultRevision& revision, Hl7Exchange& link, std::string& reason);

  Database& local_;
  const Hl7Parties parties_;
  const std::string operator_;
  Outbox marks_;
  ResultRevisions revisions_;
  std::string file_;
};

}  // namespace tessel
