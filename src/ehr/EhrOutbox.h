#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ehr/EhrCourier.h"
#include "shell/Actor.h"
#include "store/Outbox.h"
#include "store/ResultRevisions.h"

namespace tessel {

class Database;

// A revision the destination refused, as the user is shown it.
struct EhrRefusal {
  std::int64_t seq = 0;  // the revision's number, as tesselctl deliver retry takes it
  std::int64_t row = 0;  // the result's
  std::string patient;   // the revision's patient, "Anna Schmidt (MRN-0042)", or "" when gone
  std::string reason;    // in the destination's words
};

// What a send did.
struct EhrSent {
  std::int64_t delivered = 0;  // revisions the destination took
  std::int64_t refused = 0;    // revisions it refused for their content, set aside by this send
};

// The local file's side of delivering results to one destination of the EHR: every revision of
// a result's patient (ResultRevisions) numbered above the mark the outbox keeps for the
// destination, handed to a courier in their order, in lockstep: a revision, its answer, the
// next. The mark moves past a revision once the destination took it, or refused it for its
// content, which is set aside with the destination's words and holds nothing behind it. A
// refusal for now and every failure of the connection (EhrError) leave the mark where it is and
// end the send: the caller drops the connection and tries again later, and the revision is sent
// again under the same keys, so a destination that keys on them takes it once.
//
// A revision whose row or patient is gone from the file is set aside with a sentence that says
// so. Reads of the local file end before a revision goes out. One thread at a time.
class EhrOutbox {
 public:
  // destination: the outbox's name of it (Hl7Destination, FhirDestination).
  EhrOutbox(Database& local, std::string destination);

  // Revisions that wait. Throws DatabaseError.
  std::int64_t Waiting();
  // The revisions the destination refused, in their order, with its words. Throws DatabaseError.
  std::vector<OutboxRefusal> Refusals();
  // The refused messages with their results and patients, in their order. Throws DatabaseError.
  std::vector<EhrRefusal> RefusedMessages();
  // Sets a refused message aside for good, audited with who and when; false when it is not
  // refused. Throws DatabaseError.
  bool Dismiss(std::int64_t seq, const Actor& actor);
  // When the oldest revision that waits was made ("YYYY-MM-DD HH:MM"), "" when none waits.
  // Throws DatabaseError.
  std::string OldestWaiting();
  // The local time of the last acknowledgement, "" when there was none. Throws DatabaseError.
  std::string LastDelivered();

  // Sends what waits, one revision at a time, through courier. Throws EhrError (what was
  // taken before stays confirmed) or DatabaseError.
  EhrSent Send(EhrCourier& courier);
  // Sends one refused revision again; taken, it is refused no more. Throws EhrError, also when
  // the revision is not refused or its result has a newer revision (it would reach the
  // destination after its correction), or DatabaseError.
  void Retry(std::int64_t seq, EhrCourier& courier);

 private:
  // Delivers one revision; reason: the destination's words of a refusal.
  EhrCourier::Outcome Deliver(const ResultRevision& revision, EhrCourier& courier,
                              std::string& reason);

  Database& local_;
  Outbox marks_;
  ResultRevisions revisions_;
  std::string file_;
};

}  // namespace tessel
