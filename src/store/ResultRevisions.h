#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessel {

class Database;

// One revision of a result row's patient, as a receiver of results is told it: the row given to
// a patient (Final) or taken from one it was given to (WrongPatient). A change to another patient
// is two revisions, the old patient's first. The local file numbers them in the order they were
// made (fSeq, never used again), so a destination's outbox mark says what it was sent; a row's
// revisions count from 1.
struct ResultRevision {
  enum class Status { Final, WrongPatient };

  std::int64_t seq = 0;
  std::int64_t row = 0;  // the result's fID, in the result table or the history
  std::int64_t revision = 0;
  std::int64_t patient = 0;  // Patient_info's fID
  Status status = Status::Final;
  std::string when;  // the local time it was made, "YYYY-MM-DD HH:MM:SS"

  bool operator==(const ResultRevision&) const = default;
};

// The revisions of results' patients: the table Result_Revision, which the local file's shape
// holds (UpgradeLocalFile). Every call is one or two statements on the caller's connection, in the
// caller's transaction when there is one; one thread at a time. Each throws DatabaseError.
class ResultRevisions {
 public:
  explicit ResultRevisions(Database& local) : local_(local) {}

  // Appends the row's next revision, made at when (local time). In the transaction that changes
  // the row's patient.
  void Append(std::int64_t row, std::int64_t patient, ResultRevision::Status status,
              const std::string& when);
  // Up to limit revisions numbered above seq, in their order.
  std::vector<ResultRevision> After(std::int64_t seq, int limit);
  // The revision numbered seq, if the file has it.
  std::optional<ResultRevision> At(std::int64_t seq);
  // How many are numbered above seq.
  std::int64_t CountAfter(std::int64_t seq);
  // The row's newest revision, if it has one.
  std::optional<ResultRevision> Newest(std::int64_t row);

 private:
  Database& local_;
};

}  // namespace tessel
