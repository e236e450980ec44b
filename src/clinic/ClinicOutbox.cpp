#include "clinic/ClinicOutbox.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <set>
#include <utility>

#include "clinic/ClinicRowText.h"
#include "clinic/ClinicSchema.h"
#include "clinic/Postgres.h"
#include "shell/DateTime.h"
#include "store/Outbox.h"
#include "store/Schema.h"
#include "store/Sqlite.h"

namespace tessel {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::int64_t kAnalyzedAfter = 10000;
constexpr OutboxKind kRows = OutboxKind::ClinicRows;

// The store's row of the local row the statement stands on, its number in column 0.
ClinicRow StoreRow(const Statement& rows) {
  std::vector<LocalValue> values;
  values.reserve(static_cast<std::size_t>(rows.ColumnCount()));
  for (int column = 1; column < rows.ColumnCount(); ++column) {
    LocalValue value;
    if (rows.IsNull(column)) {
      value.kind = LocalValue::Kind::Null;
    } else if (rows.IsInteger(column)) {
      value.kind = LocalValue::Kind::Integer;
      value.integer = rows.Integer(column);
    } else if (rows.IsFloat(column)) {
      value.kind = LocalValue::Kind::Float;
      value.real = rows.Float(column);
    } else {
      value.kind = LocalValue::Kind::Text;
      value.text = rows.TextView(column);
    }
    values.push_back(value);
  }
  return ClinicRowOf(values);
}

// A refusal that names the row's content, not the connection, a right or the statement.
bool ForItsContent(const ClinicError& error) {
  const std::string& state = error.SqlState();
  return error.GetCause() == ClinicError::Cause::Refused &&
         (state.starts_with("22") || state.starts_with("54") ||
          (state.starts_with("23") && state != "23505"));
}

// Batches of about two seconds of what the link carried last, within bounds that keep a lost
// batch cheap on a slow link and a batch's transaction short on a fast one.
std::size_t NextBatchBytes(std::size_t sent, Clock::duration took) {
  constexpr std::size_t kLeast = 64 << 10;
  constexpr std::size_t kMost = 32 << 20;
  const double seconds = std::max(std::chrono::duration<double>(took).count(), 0.001);
  return std::clamp(static_cast<std::size_t>(2.0 * static_cast<double>(sent) / seconds), kLeast,
                    kMost);
}

}  // namespace

ClinicOutbox::ClinicOutbox(Database& local, std::string store)
    : local_(local),
      store_(std::move(store)),
      file_(LocalFileIdentity(local)),
      marks_(local_, store_),
      register_(local_, store_) {}

std::int64_t ClinicOutbox::Waiting() {
  return Count(marks_.Mark(kRows), std::numeric_limits<std::int64_t>::max());
}

std::int64_t ClinicOutbox::Count(std::int64_t above, std::int64_t upTo) {
  Statement count(local_,
                  "SELECT (SELECT count(*) FROM Result_Log_His WHERE fID > ?1 AND fID <= ?2) + "
                  "(SELECT count(*) FROM Result_Log WHERE fID > ?1 AND fID <= ?2)");
  count.Bind(1, above);
  count.Bind(2, upTo);
  count.Step();
  return count.Integer(0);
}

std::vector<OutboxRefusal> ClinicOutbox::Refusals() {
  return marks_.Refusals(kRows);
}

std::string ClinicOutbox::LastSent() {
  return marks_.ConfirmedAt(kRows);
}

std::int64_t ClinicOutbox::Held(PgConnection& clinic) {
  // In the key's collation, or the key's index cannot give the highest at once.
  return std::stoll(
      clinic
          .Execute("SELECT coalesce(max(local_id), 0) FROM clinic_results "
                   "WHERE workstation = current_user::text COLLATE \"C\" AND local_file = $1",
                   {file_})
          .Text(0, 0));
}

std::int64_t ClinicOutbox::LastKept(std::int64_t mark) {
  // Refused rows are few: the highest rows are read down past them.
  std::set<std::int64_t> refused;
  for (const OutboxRefusal& refusal : marks_.Refusals(kRows))
    refused.insert(refusal.id);
  const auto last = [&](const char* table) {
    Statement kept(local_,
                   std::string("SELECT fID FROM ") + table + " WHERE fID <= ? ORDER BY fID DESC");
    kept.Bind(1, mark);
    while (kept.Step()) {
      if (!refused.contains(kept.Integer(0))) return kept.Integer(0);
    }
    return std::int64_t{0};
  };
  return std::max(last("Result_Log_His"), last("Result_Log"));
}

bool ClinicOutbox::SameRow(PgConnection& clinic, std::int64_t id) {
  ClinicRow row;
  {
    Statement local(local_, "SELECT " + HistoryColumns() + " FROM Result_Log_His WHERE fID = ?1 " +
                                "UNION ALL SELECT " + HistoryColumns() +
                                " FROM Result_Log WHERE fID = ?1");
    local.Bind(1, id);
    if (!local.Step()) return false;
    row = StoreRow(local);
  }
  std::string columns;
  for (const std::string& column : ClinicColumns())
    columns += column + ", ";
  // A row sent before the store kept bytes has none: its texts alone tell.
  const PgResult stored = clinic.Execute(
      "SELECT " + columns +
          "(local_bytes IS NULL OR local_bytes = $3::jsonb) FROM clinic_results WHERE workstation "
          "= current_user::text COLLATE \"C\" AND local_file = $1 AND local_id = $2::bigint",
      {file_, std::to_string(id), row.back()});
  if (stored.Rows() != 1) return false;
  for (std::size_t c = 0; c + 1 < row.size(); ++c) {
    const int column = static_cast<int>(c);
    if (stored.IsNull(0, column) != !row[c].has_value()) return false;
    if (row[c] && stored.TextView(0, column) != *row[c]) return false;
  }
  return stored.TextView(0, static_cast<int>(row.size()) - 1) == "t";
}

void ClinicOutbox::NewIdentity() {
  Transaction transaction(local_);
  // Another sender of this file may have drawn the new one first: every store starts afresh once.
  if (RedrawLocalFileIdentity(local_, file_)) {
    Outbox::Restart(local_, kRows);
    Outbox::Restart(local_, OutboxKind::ClinicAssignments);
  }
  transaction.Commit();
  file_ = LocalFileIdentity(local_);
}

void ClinicOutbox::Confirm(std::int64_t last, std::int64_t rows, ClinicSent& sent) {
  marks_.Confirm(kRows, last);
  sent.rows += rows;
}

std::int64_t ClinicOutbox::Settle(PgConnection& clinic, ClinicSent& sent) {
  // The mark first: it moves only after the store committed, so a mark read before the store is
  // never above what the store holds, whatever another sender does meanwhile.
  const std::int64_t mark = marks_.Mark(kRows);
  const std::int64_t held = Held(clinic);
  if (held > 0 && !SameRow(clinic, held)) {
    NewIdentity();
    sent.notice =
        "The clinic store holds other rows under this database file's identity (a file restored "
        "from a backup, or a program folder copied): its rows are sent again under a new "
        "identity, " +
        file_ + ".";
    return Settle(clinic, sent);
  }
  if (const std::int64_t kept = LastKept(mark); held < kept) {
    Transaction transaction(local_);
    marks_.Rewind(kRows, held);
    register_.SendEverythingAgain();
    transaction.Commit();
    sent.notice = "The clinic store holds only " + std::to_string(held) + " of the " +
                  std::to_string(kept) +
                  " rows it confirmed (restored from an older backup, or another store under "
                  "the same name): the rest, and the patients, are sent again.";
    return held;
  }
  if (held <= mark) return mark;
  // Rows of a batch whose confirmation was lost, or of another sender of this file.
  Confirm(held, Count(mark, held), sent);
  return held;
}

ClinicOutbox::Batch ClinicOutbox::Read(std::int64_t from, int rows, std::size_t bytes) {
  // Each table gives its next rows in order by its index; the two are merged here as they come,
  // with no sort of the rows themselves. The statements end with the read.
  const auto next = [&](const char* table) {
    Statement statement(local_, "SELECT " + HistoryColumns() + " FROM " + table +
                                    " WHERE fID > ? ORDER BY fID LIMIT ?");
    statement.Bind(1, from);
    statement.Bind(2, static_cast<std::int64_t>(rows));
    return statement;
  };
  Statement history = next("Result_Log_His");
  Statement results = next("Result_Log");
  bool inHistory = history.Step();
  bool inResults = results.Step();
  Batch batch;
  while (static_cast<int>(batch.ids.size()) < rows && batch.data.size() < bytes &&
         (inHistory || inResults)) {
    const bool fromHistory = inHistory && (!inResults || history.Integer(0) < results.Integer(0));
    Statement& row = fromHistory ? history : results;
    batch.ids.push_back(row.Integer(0));
    AppendCopyLine(batch.data, file_, row.Integer(0), StoreRow(row));
    batch.ends.push_back(batch.data.size());
    (fromHistory ? inHistory : inResults) = row.Step();
  }
  return batch;
}

void ClinicOutbox::Deliver(PgConnection& clinic, const Batch& batch, std::size_t first,
                           std::size_t last, ClinicSent& sent) {
  const std::size_t begin = first == 0 ? 0 : batch.ends[first - 1];
  try {
    clinic.BeginCopy("COPY clinic_results (" + ClinicSentColumns() + ") FROM STDIN");
    clinic.PutCopyData(std::string_view(batch.data).substr(begin, batch.ends[last] - begin));
    clinic.EndCopy();
  } catch (const ClinicError& error) {
    if (!ForItsContent(error)) throw;
    if (first == last) {
      {
        Transaction transaction(local_);
        marks_.SetAside(kRows, batch.ids[first], error.what());
        Confirm(batch.ids[first], 0, sent);
        transaction.Commit();
      }
      ++sent.refused;
      return;
    }
    const std::size_t middle = first + (last - first) / 2;
    Deliver(clinic, batch, first, middle, sent);
    Deliver(clinic, batch, middle + 1, last, sent);
    return;
  }
  Confirm(batch.ids[last], static_cast<std::int64_t>(last - first + 1), sent);
}

ClinicSent ClinicOutbox::Send(PgConnection& clinic, int batch) {
  RequireClinicSchema(clinic);
  ClinicSent sent;
  std::int64_t from = Settle(clinic, sent);
  std::size_t bytes = 1 << 20;
  while (true) {
    const Batch rows = Read(from, batch, bytes);
    if (rows.ids.empty()) break;
    const auto start = Clock::now();
    try {
      Deliver(clinic, rows, 0, rows.ids.size() - 1, sent);
    } catch (const ClinicError& error) {
      // A key the store holds: another sender of this file sent these rows meanwhile.
      if (error.SqlState() != "23505") throw;
      const std::int64_t settled = Settle(clinic, sent);
      if (settled <= from) throw;
      from = settled;
      continue;
    }
    bytes = NextBatchBytes(rows.data.size(), Clock::now() - start);
    from = rows.ids.back();
  }
  // Rows stored in bulk leave the store's statistics behind: without them the planner may read
  // the History's pages by the key instead of by the order's index.
  if (sent.rows >= kAnalyzedAfter) clinic.Execute("SELECT clinic_analyze()");
  sent.patients = register_.Send(clinic, file_);
  sent.taken = register_.Take(clinic);
  return sent;
}

}  // namespace tessel
