#include "store/ClinicOutbox.h"

#include <algorithm>
#include <charconv>
#include <optional>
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

std::string StoreColumns() {
  std::string columns = "local_file, local_id";
  for (const std::string& column : ClinicColumns())
    columns += ", " + column;
  return columns;
}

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
    : local_(local), store_(std::move(store)), file_(FileIdentity(local)) {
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
  Statement count(local_,
                  "SELECT (SELECT count(*) FROM Result_Log_His WHERE fID > ?1) + "
                  "(SELECT count(*) FROM Result_Log WHERE fID > ?1)");
  count.Bind(1, Mark());
  count.Step();
  return count.Integer(0);
}

std::string ClinicOutbox::LastSent() {
  Statement sent(local_, "SELECT fSentAt FROM Clinic_Sent WHERE fStore = ?");
  sent.Bind(1, store_);
  return sent.Step() && !sent.IsNull(0) ? sent.Text(0) : std::string();
}

std::int64_t ClinicOutbox::Send(PgConnection& clinic, int batch) {
  RequireClinicSchema(clinic);
  const std::string local = HistoryColumns();
  const std::string columns = StoreColumns();
  // Each table gives its next rows in order by its index; the two are merged here as they come,
  // with no sort of the rows themselves.
  const auto next = [&](const char* table) {
    return Statement(local_,
                     "SELECT " + local + " FROM " + table + " WHERE fID > ? ORDER BY fID LIMIT ?");
  };
  Statement history = next("Result_Log_His");
  Statement results = next("Result_Log");
  Statement begin(local_, "INSERT OR IGNORE INTO Clinic_Sent (fStore, fLastID) VALUES (?, 0)");
  // Another sender of this workstation may have moved the mark further meanwhile.
  Statement confirm(local_,
                    "UPDATE Clinic_Sent SET fLastID = max(fLastID, ?2), fSentAt = ?3 "
                    "WHERE fStore = ?1");
  const auto confirmBatch = [&](std::int64_t last) {
    begin.Reset();
    begin.Bind(1, store_);
    begin.Step();
    confirm.Reset();
    confirm.Bind(1, store_);
    confirm.Bind(2, last);
    confirm.Bind(3, LocalNowText("%Y-%m-%d %H:%M:%S"));
    confirm.Step();
  };
  std::int64_t confirmed = 0;
  std::int64_t from = Mark();
  // The batch whose INSERT and COMMIT the store works on while the next is read here.
  std::optional<std::pair<std::int64_t, int>> inFlight;
  while (true) {
    for (Statement* table : {&history, &results}) {
      table->Reset();
      table->Bind(1, from);
      table->Bind(2, static_cast<std::int64_t>(batch));
    }
    bool inHistory = history.Step();
    bool inResults = results.Step();
    std::string data;
    int count = 0;
    for (; count < batch && (inHistory || inResults); ++count) {
      const bool fromHistory = inHistory && (!inResults || history.Integer(0) < results.Integer(0));
      Statement& rows = fromHistory ? history : results;
      from = rows.Integer(0);
      data += file_;
      for (int column = 0; column < rows.ColumnCount(); ++column) {
        data += '\t';
        AppendValue(data, rows, column);
      }
      data += '\n';
      (fromHistory ? inHistory : inResults) = rows.Step();
    }
    if (inFlight) {
      clinic.Finish();
      confirmBatch(inFlight->first);
      confirmed += inFlight->second;
      inFlight.reset();
    }
    if (count == 0) return confirmed;
    // A duplicate of an earlier send, whose answer was lost, is passed over: the store has it.
    clinic.Execute(
        "BEGIN; CREATE TEMP TABLE IF NOT EXISTS clinic_incoming "
        "(LIKE clinic_results INCLUDING DEFAULTS) ON COMMIT DELETE ROWS");
    clinic.CopyIn("COPY clinic_incoming (" + columns + ") FROM STDIN", data);
    clinic.Start("INSERT INTO clinic_results (" + columns + ") SELECT " + columns +
                 " FROM clinic_incoming ON CONFLICT DO NOTHING; COMMIT");
    inFlight.emplace(from, count);
  }
}

}  // namespace tessel
