/*
 * Delivers the local file's result revisions to one HL7 receiver and keeps account of how far it
 * got. Send reads revisions after the outbox mark, passes them to Deliver one by one and records
 * the outcome before the next goes out. Refused revisions are set aside, from where they can be
 * listed, dismissed or sent again by Retry. An EhrError from Deliver leaves the records as they
 * were.
 */
#include "ehr/Hl7Outbox.h"

#include <algorithm>

#include "ehr/EhrError.h"
#include "ehr/Hl7Ack.h"
#include "store/PatientRegister.h"
#include "store/Sqlite.h"

namespace tessel {

namespace {

constexpr int kRead = 200;  // revisions read at a time

}  // namespace

std::string Hl7Outbox::Destination(const std::string& host, int port) {
  return "hl7:" + host + ":" + std::to_string(port);
}

Hl7Outbox::Hl7Outbox(Database& local, const Hl7Endpoint& endpoint, Hl7Parties parties,
                     std::string operatorName)
    : local_(local),
      parties_(std::move(parties)),
      operator_(std::move(operatorName)),
      marks_(local, Destination(endpoint.host, endpoint.port)),
      revisions_(local),
      file_(LocalFileIdentity(local)) {}

std::int64_t Hl7Outbox::Waiting() {
  return revisions_.CountAfter(marks_.Mark(OutboxKind::EhrResults));
}

std::vector<OutboxRefusal> Hl7Outbox::Refusals() {
  return marks_.Refusals(OutboxKind::EhrResults);
}

// A refusal whose revision is gone is still listed, with row 0 and no patient, so it can be seen
// and dismissed by its number.
std::vector<Hl7Refusal> Hl7Outbox::RefusedMessages() {
  std::vector<Hl7Refusal> refused;
  PatientRegister patients(local_);
  for (const OutboxRefusal& refusal : Refusals()) {
    Hl7Refusal said{refusal.id, 0, {}, refusal.reason};
    if (const std::optional<ResultRevision> revision = revisions_.At(refusal.id)) {
      said.row = revision->row;
      if (const std::optional<Patient> patient = patients.ById(revision->patient))
        said.patient = patient->NameAndIdentifier();
    }
    refused.push_back(std::move(said));
  }
  return refused;
}

bool Hl7Outbox::Dismiss(std::int64_t seq, const Actor& actor) {
  Transaction transaction(local_);
  // Returning here skips the commit, so a number that is not refused changes nothing.
  if (!marks_.Dismiss(OutboxKind::EhrResults, seq, actor)) return false;
  transaction.Commit();
  return true;
}

std::string Hl7Outbox::OldestWaiting() {
  const std::vector<ResultRevision> oldest =
      revisions_.After(marks_.Mark(OutboxKind::EhrResults), 1);
  // Sixteen characters cut the seconds off: "2024-05-17 08:30:12" becomes "2024-05-17 08:30".
  return oldest.empty() ? std::string() : oldest.front().when.substr(0, 16);
}

std::string Hl7Outbox::LastDelivered() {
  return marks_.ConfirmedAt(OutboxKind::EhrResults);
}

Hl7Outbox::Outcome Hl7Outbox::Deliver(const ResultRevision& revision, Hl7Exchange& link,
                                      std::string& reason) {
  const std::optional<ResultToDeliver> result = ReadResultToDeliver(local_, revision, file_);
  // This counts as a refusal without a message sent. Thrown as an error it would stop Send at the
  // same revision on each run and hold up those behind it.
  if (!result) {
    reason = "The result " + std::to_string(revision.row) +
             " or its patient is no longer in the database.";
    return Outcome::Refused;
  }
  const std::string controlId = Hl7ControlId(file_, revision.row, revision.revision);
  std::optional<Hl7Ack> ack;
  // An answer counts only if it has a known code and names this control ID. Otherwise the message
  // goes out again on a fresh connection, until the third wrong answer throws.
  for (int wrong = 1;; ++wrong) {
    ack = ParseHl7Ack(link.Exchange(OruR01(*result, parties_, operator_, Now())));
    if (ack && ack->Judged() && ack->controlId == controlId) break;
    // Whatever the connection holds now belongs to no message: it is not read on.
    link.Drop();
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
  // The verdict is present, since the loop above ends in no other way. Retry leaves the switch for
  // the throw below, so the caller records nothing.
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

Hl7Sent Hl7Outbox::Send(Hl7Exchange& link) {
  Hl7Sent sent;
  // The mark is read anew for each batch: 450 waiting revisions come as 200, 200 and 50, and the
  // empty read after them ends the send. Revisions added meanwhile are sent too.
  for (;;) {
    const std::vector<ResultRevision> next =
        revisions_.After(marks_.Mark(OutboxKind::EhrResults), kRead);
    if (next.empty()) return sent;
    for (const ResultRevision& revision : next) {
      std::string reason;
      const Outcome outcome = Deliver(revision, link, reason);
      // The transaction opens only after the receiver has answered, so the database is not held
      // during the wait. It covers the outcome and the mark together: a stop before the commit
      // leaves both undone, and the revision is sent again under the same control ID.
      Transaction transaction(local_);
      if (outcome == Outcome::Refused) {
        marks_.SetAside(OutboxKind::EhrResults, revision.seq, reason);
        ++sent.refused;
      } else {
        marks_.Delivered(OutboxKind::EhrResults, revision.seq);
        ++sent.delivered;
      }
      marks_.Confirm(OutboxKind::EhrResults, revision.seq);
      transaction.Commit();
    }
  }
}

// Resends one refused revision out of turn. The mark is not moved, because Send confirmed the
// revision when it set it aside.
void Hl7Outbox::Retry(std::int64_t seq, Hl7Exchange& link) {
  const std::vector<OutboxRefusal> refused = Refusals();
  if (std::none_of(refused.begin(), refused.end(),
                   [seq](const OutboxRefusal& r) { return r.id == seq; })) {
    throw EhrError(EhrError::Cause::Refused,
                   "No message " + std::to_string(seq) + " was refused by the EHR's receiver.");
  }
  const std::optional<ResultRevision> revision = revisions_.At(seq);
  if (!revision) {
    throw EhrError(EhrError::Cause::Refused,
                   "The message " + std::to_string(seq) + " is no longer in the database.");
  }
  const std::optional<ResultRevision> newest = revisions_.Newest(revision->row);
  // If message 12 was refused and the same result has a newer revision 15, sending 12 now would
  // put the old patient's data after the correction.
  if (newest && newest->seq != seq) {
    throw EhrError(EhrError::Cause::Refused,
                   "The result " + std::to_string(revision->row) +
                       " was given to another patient after this message: it is not sent again, "
                       "since it would reach the EHR after its correction.");
  }
  std::string reason;
  if (Deliver(*revision, link, reason) == Outcome::Delivered) {
    // Leaving the refused list and counting as delivered are committed together, so the message
    // cannot end up in both states or in neither.
    Transaction transaction(local_);
    marks_.TakeBack(OutboxKind::EhrResults, seq);
    marks_.Delivered(OutboxKind::EhrResults, seq);
    transaction.Commit();
  } else {
    // The message stays refused, now with the reason of this attempt, and the caller learns of it
    // by the exception.
    marks_.SetAside(OutboxKind::EhrResults, seq, reason);
    throw EhrError(EhrError::Cause::Refused,
                   "The EHR's receiver refused the message again: " + reason);
  }
}

}  // namespace tessel
