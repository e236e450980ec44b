/*
 * Sends result revisions to a courier in sequence order and keeps in the local database how far
 * one destination has got. What lies after the mark is waiting; Send moves the mark past each
 * revision, whether taken or refused, and refusals are set aside so that they do not hold up the
 * rest. Retry sends one of those again without moving the mark.
 */
#include "ehr/EhrOutbox.h"

#include <algorithm>

#include "ehr/EhrError.h"
#include "store/PatientRegister.h"
#include "store/Sqlite.h"

namespace tessel {

namespace {

// A batch size, not a limit on a round: with 450 waiting, Send reads 200, 200 and 50, and the next
// empty read ends it.
constexpr int kRead = 200;  // revisions read at a time

}  // namespace

EhrOutbox::EhrOutbox(Database& local, std::string destination)
    : local_(local),
      marks_(local, std::move(destination)),
      revisions_(local),
      file_(LocalFileIdentity(local)) {}

std::int64_t EhrOutbox::Waiting() {
  return revisions_.CountAfter(marks_.Mark(OutboxKind::EhrResults));
}

std::vector<OutboxRefusal> EhrOutbox::Refusals() {
  return marks_.Refusals(OutboxKind::EhrResults);
}

std::vector<EhrRefusal> EhrOutbox::RefusedMessages() {
  std::vector<EhrRefusal> refused;
  PatientRegister patients(local_);
  for (const OutboxRefusal& refusal : Refusals()) {
    // Row 0 and an empty patient stay when the revision can no longer be found, so the refusal is
    // still listed with its reason.
    EhrRefusal said{refusal.id, 0, {}, refusal.reason};
    if (const std::optional<ResultRevision> revision = revisions_.At(refusal.id)) {
      said.row = revision->row;
      if (const std::optional<Patient> patient = patients.ById(revision->patient))
        said.patient = patient->NameAndIdentifier();
    }
    refused.push_back(std::move(said));
  }
  return refused;
}

bool EhrOutbox::Dismiss(std::int64_t seq, const Actor& actor) {
  Transaction transaction(local_);
  if (!marks_.Dismiss(OutboxKind::EhrResults, seq, actor)) return false;
  transaction.Commit();
  return true;
}

std::string EhrOutbox::OldestWaiting() {
  const std::vector<ResultRevision> oldest =
      revisions_.After(marks_.Mark(OutboxKind::EhrResults), 1);
  // Cut to the minute, 16 characters as in "2024-05-01 09:30"; EhrLink takes the time from
  // position 11.
  return oldest.empty() ? std::string() : oldest.front().when.substr(0, 16);
}

std::string EhrOutbox::LastDelivered() {
  return marks_.ConfirmedAt(OutboxKind::EhrResults);
}

EhrCourier::Outcome EhrOutbox::Deliver(const ResultRevision& revision, EhrCourier& courier,
                                       std::string& reason) {
  const std::optional<ResultToDeliver> result = ReadResultToDeliver(local_, revision, file_);
  if (!result) {
    reason = "The result " + std::to_string(revision.row) +
             " or its patient is no longer in the database.";
    // Refused rather than thrown: an exception would end Send at this same revision in every
    // round.
    return EhrCourier::Outcome::Refused;
  }
  return courier.Deliver(*result, reason);
}

EhrSent EhrOutbox::Send(EhrCourier& courier) {
  EhrSent sent;
  for (;;) {
    const std::vector<ResultRevision> next =
        revisions_.After(marks_.Mark(OutboxKind::EhrResults), kRead);
    if (next.empty()) return sent;
    for (const ResultRevision& revision : next) {
      std::string reason;
      // Sent before the transaction opens, so the database is not held during a network wait. An
      // EhrError leaves the mark where it was, and the next round starts with this revision.
      const EhrCourier::Outcome outcome = Deliver(revision, courier, reason);
      Transaction transaction(local_);
      if (outcome == EhrCourier::Outcome::Refused) {
        marks_.SetAside(OutboxKind::EhrResults, revision.seq, reason);
        ++sent.refused;
      } else {
        marks_.Delivered(OutboxKind::EhrResults, revision.seq);
        ++sent.delivered;
      }
      // Committed together with the outcome, so the mark cannot pass a refusal that was not
      // recorded.
      marks_.Confirm(OutboxKind::EhrResults, revision.seq);
      transaction.Commit();
    }
  }
}

void EhrOutbox::Retry(std::int64_t seq, EhrCourier& courier) {
  const std::vector<OutboxRefusal> refused = Refusals();
  if (std::none_of(refused.begin(), refused.end(),
                   [seq](const OutboxRefusal& r) { return r.id == seq; })) {
    throw EhrError(EhrError::Cause::Refused,
                   "No message " + std::to_string(seq) + " was refused by the EHR.");
  }
  const std::optional<ResultRevision> revision = revisions_.At(seq);
  if (!revision) {
    throw EhrError(EhrError::Cause::Refused,
                   "The message " + std::to_string(seq) + " is no longer in the database.");
  }
  const std::optional<ResultRevision> newest = revisions_.Newest(revision->row);
  // If row 7 has revisions 12 and 15, a retry of 12 stops here, because 15 already names the later
  // patient.
  if (newest && newest->seq != seq) {
    throw EhrError(EhrError::Cause::Refused,
                   "The result " + std::to_string(revision->row) +
                       " was given to another patient after this message: it is not sent again, "
                       "since it would reach the EHR after its correction.");
  }
  std::string reason;
  if (Deliver(*revision, courier, reason) == EhrCourier::Outcome::Delivered) {
    Transaction transaction(local_);
    // The refusal goes and the delivery is noted in one commit. No Confirm is needed, as Send
    // moved the mark past this revision when it was refused.
    marks_.TakeBack(OutboxKind::EhrResults, seq);
    marks_.Delivered(OutboxKind::EhrResults, seq);
    transaction.Commit();
  } else {
    marks_.SetAside(OutboxKind::EhrResults, seq, reason);
    throw EhrError(EhrError::Cause::Refused, "The EHR refused the message again: " + reason);
  }
}

}  // namespace tessel
