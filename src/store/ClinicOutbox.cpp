#include "store/ClinicOutbox.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <utility>

#include "shell/DateTime.h"
#include "shell/RandomBytes.h"
#include "shell/Utf8.h"
#include "store/ClinicSchema.h"
#include "store/Postgres.h"
#include "store/Schema.h"
#include "store/Sqlite.h"

namespace tessel {

namespace {

// A local value as the store keeps it: numbers in their shortest exact form, text by the
// program's rule for bytes that are not UTF-8, so the store shows what the program shows.
void AppendValue(std::string& row, Statement& rows, int column) {
  if (rows.IsNull(column)) {
    row += "\\N";
  } else if (rows.IsInteger(column)) {
    row += std::to_string(rows.Integer(column));
  } else if (rows.IsFloat(column)) {
    char number[32];
    const auto end = std::to_chars(number, number + sizeof number, rows.Float(column)).ptr;
    row.append(number, end);
  } else {
    const std::string_view bytes = rows.TextView(column);
    const bool ascii = std::all_of(bytes.begin(), bytes.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    AppendCopyText(row, ascii ? bytes : std::string_view(Utf8Text(bytes)));
  }
}

// The local file's identity in the store, drawn once for the file and kept in it: two files of
// one workstation number their rows alike, and the store tells their rows apart by it.
std::string FileIdentity(Database& local) {
  local.Execute(
      "CREATE TABLE IF NOT EXISTS Clinic_File (fOne INTEGER PRIMARY KEY CHECK (fOne = 1), "
      "fFileID VARCHAR(32) NOT NULL)");
  const std::string drawn = RandomHex(16);
  // Another sender of this file may have drawn it first: the first one drawn stays.
  Statement keep(local, "INSERT OR IGNORE INTO Clinic_File (fOne, fFileID) VALUES (1, ?)");
  keep.Bind(1, drawn);
  keep.Step();
  Statement kept(local, "SELECT fFileID FROM Clinic_File");
  kept.Step();
  return kept.Text(0);
}

}  // namespace

ClinicOutbox::ClinicOutbox(Database& local, std::string store)
    : local_(local),
      store_(std::move(store)),
      file_(FileIdentity(local)),
      register_(local_, store_) {
  local_.Execute(
      "CREATE TABLE IF NOT EXISTS Clinic_Sent (fStore VARCHAR(255) PRIMARY KEY, "
      "fLastID INTEGER NOT NULL, fSentAt VARCHAR(20))");
  // The history is read from the mark on: without an index every batch would read it whole.
  local_.Execute("CREATE INDEX IF NOT EXISTS Result_Log_His_fID ON Result_Log_His (fID)");
}

std::int64_t ClinicOutbox::Mark() {
  Statement mark(local_, "SELECT fLastID FROM Clinic_Sent WHERE fStore = ?");
  mark.Bind(1, store_);
  return mark.Step() ? mark.Integer(0) : 0;
}

std::int64_t ClinicOutbox::Waiting() {
  return Count(Mark(), std::numeric_limits<std::int64_t>::max());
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

std::string ClinicOutbox::LastSent() {
  Statement sent(local_, "SELECT fSentAt FROM Clinic_Sent WHERE fStore = ?");
  sent.Bind(1, store_);
  return sent.Step() && !sent.IsNull(0) ? sent.Text(0) : std::string();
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

ClinicSent ClinicOutbox::Send(PgConnection& clinic, int batch) {
  RequireClinicSchema(clinic);
  const std::string copy = "COPY clinic_results (" + ClinicSentColumns() + ") FROM STDIN";
  // Each table gives its next rows in order by its index; the two are merged here as they come,
  // with no sort of the rows themselves.
  const auto next = [&](const char* table) {
    return Statement(local_, "SELECT " + HistoryColumns() + " FROM " + table +
                                 " WHERE fID > ? ORDER BY fID LIMIT ?");
  };
  Statement history = next("Result_Log_His");
  Statement results = next("Result_Log");
  Statement begin(local_, "INSERT OR IGNORE INTO Clinic_Sent (fStore, fLastID) VALUES (?, 0)");
  // Another sender of this workstation may have moved the mark further meanwhile.
  Statement confirm(local_,
                    "UPDATE Clinic_Sent SET fLastID = max(fLastID, ?2), fSentAt = ?3 "
                    "WHERE fStore = ?1");
  std::int64_t confirmed = 0;
  std::int64_t from = Mark();
  const auto confirmUpTo = [&](std::int64_t last, std::int64_t rows) {
    begin.Reset();
    begin.Bind(1, store_);
    begin.Step();
    confirm.Reset();
    confirm.Bind(1, store_);
    confirm.Bind(2, last);
    confirm.Bind(3, LocalNowText("%Y-%m-%d %H:%M:%S"));
    confirm.Step();
    confirmed += rows;
    from = last;
  };
  // Rows the store holds already, from a batch whose confirmation was lost or from another sender
  // of this file, are confirmed without being sent again.
  const auto settle = [&] {
    const std::int64_t held = Held(clinic);
    if (held <= from) return false;
    confirmUpTo(held, Count(from, held));
    return true;
  };
  settle();
  constexpr std::size_t kPiece = 1 << 16;
  while (true) {
    for (Statement* table : {&history, &results}) {
      table->Reset();
      table->Bind(1, from);
      table->Bind(2, static_cast<std::int64_t>(batch));
    }
    bool inHistory = history.Step();
    bool inResults = results.Step();
    if (!inHistory && !inResults) break;
    clinic.BeginCopy(copy);
    std::string data;
    std::int64_t last = from;
    int count = 0;
    for (; count < batch && (inHistory || inResults); ++count) {
      const bool fromHistory = inHistory && (!inResults || history.Integer(0) < results.Integer(0));
      Statement& rows = fromHistory ? history : results;
      last = rows.Integer(0);
      data += file_;
      for (int column = 0; column < rows.ColumnCount(); ++column) {
        data += '\t';
        AppendValue(data, rows, column);
      }
      data += '\n';
      // The server stores a piece while the next is read here.
      if (data.size() >= kPiece) {
        clinic.PutCopyData(data);
        data.clear();
      }
      (fromHistory ? inHistory : inResults) = rows.Step();
    }
    try {
      clinic.PutCopyData(data);
      clinic.EndCopy();
    } catch (const ClinicError& error) {
      // A key the store holds: another sender of this file sent these rows meanwhile.
      if (error.SqlState() != "23505" || !settle()) throw;
      continue;
    }
    confirmUpTo(last, count);
  }
  register_.Send(clinic, file_);
  return {confirmed, register_.Take(clinic)};
}

}  // namespace tessel
