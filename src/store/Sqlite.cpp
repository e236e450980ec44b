#include "store/Sqlite.h"

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace tessel {

namespace {

// Files written by this program use 4096-byte pages; the size must be given again at every open.
constexpr char kPageSize[] = "PRAGMA cipher_page_size = 4096";

// Another connection writes: try again every 2 ms, for up to 5 s. The built-in wait sleeps ever
// longer, up to 100 ms a try, and so misses the short pauses a long run of writes leaves between
// its transactions, such as a take of the clinic's patients while a download stores its rows.
int WaitForTheFile(void*, int tries) {
  constexpr int kTries = 2500;
  if (tries >= kTries) return 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return 1;
}

}  // namespace

Database::Database(const std::string& path, const std::string& key, bool create) {
  // The engine would take an empty key for no encryption at all, and say "not an error".
  if (key.empty()) throw DatabaseError("the database password is empty");
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
  if (!create && !std::filesystem::exists(path)) {
    throw DatabaseError("unable to open database file");
  }
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    const std::string reason = db_ ? sqlite3_errmsg(db_) : "out of memory";
    const int code = db_ ? sqlite3_extended_errcode(db_) : SQLITE_NOMEM;
    sqlite3_close(db_);
    db_ = nullptr;
    throw DatabaseError(reason, code);
  }
  try {
    sqlite3_busy_handler(db_, WaitForTheFile, nullptr);
    if (sqlite3_key(db_, key.data(), static_cast<int>(key.size())) != SQLITE_OK) Fail();
    // A build that links plain SQLite as well may ignore the key and write clear text: refuse.
    Statement version(*this, "PRAGMA cipher_version");
    if (!version.Step()) throw DatabaseError("the database library cannot encrypt");
    Execute(kPageSize);
    // A wrong key shows only at the first read.
    Statement probe(*this, "SELECT count(*) FROM sqlite_master");
    probe.Step();
  } catch (...) {
    sqlite3_close(db_);
    db_ = nullptr;
    throw;
  }
}

Database::~Database() {
  sqlite3_close(db_);
}

void Database::Fail() const {
  throw DatabaseError(sqlite3_errmsg(db_), sqlite3_extended_errcode(db_));
}

void Database::Execute(std::string_view sql) {
  Statement statement(*this, sql);
  while (statement.Step()) {
  }
}

int Database::Changes() const {
  return sqlite3_changes(db_);
}

std::int64_t Database::LastInsertRowId() const {
  return sqlite3_last_insert_rowid(db_);
}

Statement::Statement(Database& db, std::string_view sql) : db_(&db) {
  if (sqlite3_prepare_v2(db.Handle(), sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) !=
      SQLITE_OK) {
    db.Fail();
  }
}

Statement::~Statement() {
  sqlite3_finalize(stmt_);
}

Statement::Statement(Statement&& other) noexcept : db_(other.db_), stmt_(other.stmt_) {
  other.stmt_ = nullptr;
}

void Statement::BindNull(int index) {
  if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) db_->Fail();
}

void Statement::Bind(int index, std::int64_t value) {
  if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) db_->Fail();
}

void Statement::Bind(int index, double value) {
  if (sqlite3_bind_double(stmt_, index, value) != SQLITE_OK) db_->Fail();
}

void Statement::Bind(int index, std::string_view value) {
  if (sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()),
                        SQLITE_TRANSIENT) != SQLITE_OK) {
    db_->Fail();
  }
}

int Statement::ParameterIndex(const std::string& name) const {
  return sqlite3_bind_parameter_index(stmt_, name.c_str());
}

bool Statement::Step() {
  const int result = sqlite3_step(stmt_);
  if (result == SQLITE_ROW) return true;
  if (result == SQLITE_DONE) return false;
  db_->Fail();
}

void Statement::Reset() {
  sqlite3_reset(stmt_);
  // Bindings survive sqlite3_reset; clearing them makes a parameter that is not bound again NULL
  // rather than the last run's value.
  sqlite3_clear_bindings(stmt_);
}

int Statement::ColumnCount() const {
  return sqlite3_column_count(stmt_);
}

std::string Statement::ColumnName(int column) const {
  return sqlite3_column_name(stmt_, column);
}

ColumnType Statement::Type(int column) const {
  switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER:
      return ColumnType::Integer;
    case SQLITE_FLOAT:
      return ColumnType::Float;
    case SQLITE_TEXT:
      return ColumnType::Text;
    case SQLITE_BLOB:
      return ColumnType::Blob;
    default:
      return ColumnType::Null;
  }
}

bool Statement::IsNull(int column) const {
  return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

bool Statement::IsText(int column) const {
  return sqlite3_column_type(stmt_, column) == SQLITE_TEXT;
}

bool Statement::IsInteger(int column) const {
  return sqlite3_column_type(stmt_, column) == SQLITE_INTEGER;
}

bool Statement::IsFloat(int column) const {
  return sqlite3_column_type(stmt_, column) == SQLITE_FLOAT;
}

std::int64_t Statement::Integer(int column) const {
  return sqlite3_column_int64(stmt_, column);
}

double Statement::Float(int column) const {
  return sqlite3_column_double(stmt_, column);
}

std::string_view Statement::TextView(int column) const {
  // The text is fetched before its length: fetching may convert the value to UTF-8, and the byte
  // count must be that of the converted text.
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  return text
             ? std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
             : std::string_view();
}

std::string Statement::Text(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
              : std::string();
}

Transaction::Transaction(Database& db) : db_(db) {
  // Takes the write lock at once, so a busy file shows here and not halfway through the changes.
  db_.Execute("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
  // Uses sqlite3_exec and ignores its result, because Execute could throw from a destructor.
  if (!done_) sqlite3_exec(db_.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::Commit() {
  db_.Execute("COMMIT");
  // Reached only when COMMIT succeeded: after a failure done_ stays false and the destructor rolls
  // back.
  done_ = true;
  ++db_.commits_;
}

}  // namespace tessel
