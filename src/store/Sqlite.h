#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace tessel {

// An error of the database, in the engine's words, with its extended result code when the engine
// gave one (0 for the program's own checks): a full disk (SQLITE_FULL), a busy file (SQLITE_BUSY)
// and a wrong key (SQLITE_NOTADB) are told apart by code, not by words.
class DatabaseError : public std::runtime_error {
 public:
  explicit DatabaseError(const std::string& what, int code = 0)
      : std::runtime_error(what), code_(code) {}

  int Code() const { return code_; }
  // The primary result code, without the extended part: SQLITE_FULL, SQLITE_BUSY, ...
  int PrimaryCode() const { return code_ & 0xff; }

 private:
  int code_;
};

class Statement;

// One connection to an encrypted database file. One thread at a time uses a connection and its
// statements (the engine does not lock them for each call): the GUI thread its own, a worker the
// one it opened.
class Database {
 public:
  // Opens the file with the key. Throws DatabaseError when the key is empty, the file is missing,
  // is no database,
  // or the key does not fit ("file is encrypted or is not a database"), or when the library
  // cannot encrypt at all. With create, a missing file is made (empty, encrypted).
  Database(const std::string& path, const std::string& key, bool create = false);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  void Execute(std::string_view sql);
  std::int64_t LastInsertRowId() const;
  // Rows the last INSERT, UPDATE or DELETE changed.
  int Changes() const;
  // Transactions committed on this connection: each is a write to the disk the user waits for.
  std::uint64_t CommitCount() const { return commits_; }

  sqlite3* Handle() const { return db_; }
  [[noreturn]] void Fail() const;

 private:
  friend class Transaction;
  sqlite3* db_ = nullptr;
  std::uint64_t commits_ = 0;
};

// What a column of the current row holds.
enum class ColumnType { Null, Integer, Float, Text, Blob };

// A prepared statement; parameters are bound by name (":Name") or by 1-based position.
class Statement {
 public:
  Statement(Database& db, std::string_view sql);
  ~Statement();
  Statement(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  void BindNull(int index);
  void Bind(int index, std::int64_t value);
  void Bind(int index, double value);
  void Bind(int index, std::string_view value);
  int ParameterIndex(const std::string& name) const;  // 0 when there is none

  // Advances to the next row; false when there are no more.
  bool Step();
  void Reset();

  int ColumnCount() const;
  std::string ColumnName(int column) const;
  ColumnType Type(int column) const;
  bool IsNull(int column) const;
  bool IsText(int column) const;
  bool IsInteger(int column) const;
  bool IsFloat(int column) const;
  std::int64_t Integer(int column) const;
  double Float(int column) const;
  std::string Text(int column) const;
  // The same without a copy: valid until the next Step, Reset or column call.
  std::string_view TextView(int column) const;

 private:
  Database* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// Runs the statements between construction and Commit as one transaction; rolls back otherwise.
class Transaction {
 public:
  explicit Transaction(Database& db);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void Commit();

 private:
  Database& db_;
  bool done_ = false;
};

}  // namespace tessel
