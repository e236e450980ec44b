/*
 * Appends and reads the numbered revisions of results' patients in the local file. The readers
 * share one column list and one row conversion and differ only in their condition and order. A
 * reader of the sequence can pass the last seq it handled to After for the next portion and to
 * CountAfter for what remains.
 */
#include "store/ResultRevisions.h"

#include "store/Sqlite.h"

namespace tessel {

namespace {

// Read takes the columns by position, so their order here and there must change together. The
// closing blank lets a WHERE follow directly.
constexpr char kColumns[] =
    "SELECT fSeq, fResultID, fRevision, fPatientID, fStatus, fWhen FROM Result_Revision ";

ResultRevision Read(const Statement& row) {
  // Only "W" is a wrong patient; a different text reads as Final.
  return {
      row.Integer(0),
      row.Integer(1),
      row.Integer(2),
      row.Integer(3),
      row.TextView(4) == "W" ? ResultRevision::Status::WrongPatient : ResultRevision::Status::Final,
      row.Text(5)};
}

}  // namespace

void ResultRevisions::Append(std::int64_t row, std::int64_t patient, ResultRevision::Status status,
                             const std::string& when) {
  // The maximum over no rows is still one row, holding null, so a row's first revision becomes 0 +
  // 1 = 1; after revisions 1 and 2 the next is 3. Finding the number and inserting it are one
  // statement.
  Statement append(local_,
                   "INSERT INTO Result_Revision (fResultID, fRevision, fPatientID, fStatus, fWhen) "
                   "SELECT ?1, coalesce(max(fRevision), 0) + 1, ?2, ?3, ?4 FROM Result_Revision "
                   "WHERE fResultID = ?1");
  append.Bind(1, row);
  append.Bind(2, patient);
  append.Bind(3, status == ResultRevision::Status::WrongPatient ? "W" : "F");
  append.Bind(4, when);
  append.Step();
}

std::vector<ResultRevision> ResultRevisions::After(std::int64_t seq, int limit) {
  Statement after(local_, std::string(kColumns) + "WHERE fSeq > ? ORDER BY fSeq LIMIT ?");
  after.Bind(1, seq);
  after.Bind(2, static_cast<std::int64_t>(limit));
  std::vector<ResultRevision> revisions;
  while (after.Step())
    revisions.push_back(Read(after));
  return revisions;
}

std::optional<ResultRevision> ResultRevisions::At(std::int64_t seq) {
  Statement at(local_, std::string(kColumns) + "WHERE fSeq = ?");
  at.Bind(1, seq);
  if (!at.Step()) return std::nullopt;
  return Read(at);
}

std::int64_t ResultRevisions::CountAfter(std::int64_t seq) {
  Statement count(local_, "SELECT count(*) FROM Result_Revision WHERE fSeq > ?");
  count.Bind(1, seq);
  // A count yields one row even when nothing matches, so the step's answer needs no check.
  count.Step();
  return count.Integer(0);
}

std::optional<ResultRevision> ResultRevisions::Newest(std::int64_t row) {
  Statement newest(local_,
                   std::string(kColumns) + "WHERE fResultID = ? ORDER BY fRevision DESC LIMIT 1");
  newest.Bind(1, row);
  if (!newest.Step()) return std::nullopt;
  return Read(newest);
}

}  // namespace tessel
