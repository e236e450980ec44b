#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct pg_conn;
struct pg_result;

namespace tessel {

// A failure of the clinic store, in the server's or libpq's words.
class ClinicError : public std::runtime_error {
 public:
  enum class Cause {
    Unreachable,  // no server answered, the connection broke, or the server could not do it now
                  // (a full disk, rows another change held): sending again later may work
    Refused,      // the server or this program said no: a setting or a right must change first
  };

  ClinicError(Cause cause, const std::string& what, std::string sqlState = {})
      : std::runtime_error(what), cause_(cause), sqlState_(std::move(sqlState)) {}

  Cause GetCause() const { return cause_; }
  // The server's SQLSTATE ("23505", "42501", ...), empty when the server gave none.
  const std::string& SqlState() const { return sqlState_; }

 private:
  Cause cause_;
  std::string sqlState_;
};

// A query's answer.
class PgResult {
 public:
  explicit PgResult(pg_result* result);
  int Rows() const;
  bool IsNull(int row, int column) const;
  std::string Text(int row, int column) const;
  // Valid while the answer lives.
  std::string_view TextView(int row, int column) const;

 private:
  struct Clear {
    void operator()(pg_result* result) const;
  };
  std::unique_ptr<pg_result, Clear> result_;
};

// One connection to the clinic store. Every wait for the server is bounded by the timeout: a
// server that does not answer within it, while nothing that was written to it moves on, is
// Unreachable, and the connection is then closed; a slow link that still carries data is waited
// for. Not thread-safe: one owner at a time.
class PgConnection {
 public:
  // Connects with conninfo ("service=clinic", "host=/run/postgresql dbname=clinic", ...).
  // Refused: a password in conninfo, a TCP connection without sslmode=verify-full, a password
  // file others may read, or the server's no. Unreachable: no server answered. A descriptor
  // cancel that becomes readable cuts every wait short, as an Unreachable "stopped".
  explicit PgConnection(const std::string& conninfo,
                        std::chrono::milliseconds timeout = std::chrono::seconds(10),
                        int cancel = -1);
  ~PgConnection();
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;

  // Runs one statement with its parameters as text ($1, $2, ...; nullopt is NULL), or, without
  // parameters, statements separated by semicolons; gives the last one's answer. Throws
  // ClinicError: Refused for an error of the statement, Unreachable for a lost server.
  PgResult Execute(std::string_view sql,
                   const std::vector<std::optional<std::string>>& params = {});
  // COPY ... FROM STDIN in text format, one transaction: BeginCopy starts it, PutCopyData gives
  // rows (each ended by a line feed, a piece at a time, so that the server stores them while the
  // next are made) and EndCopy waits until the server committed them. Nothing else may be sent in
  // between. Each throws ClinicError as Execute does; the server's no to a row may come only from
  // EndCopy, and nothing of the COPY is then kept.
  void BeginCopy(std::string_view copySql);
  void PutCopyData(std::string_view rows);
  void EndCopy();
  // Waits up to timeout for a notification of a channel the connection listens to (LISTEN), or
  // until the descriptor wake becomes readable; true when notifications came (all are taken).
  // Throws ClinicError, Unreachable for a lost connection or a cancel.
  bool WaitForNotice(int wake, std::chrono::milliseconds timeout);
  // The role the server knows this connection as.
  std::string User() const;

 private:
  // Sends statements without parameters; Finish waits for their answer.
  void Start(std::string_view sql);
  PgResult Finish();
  // Sends all that is queued.
  void Flush();
  // Waits until the socket is ready for events; false when the timeout passed first.
  bool Poll(short events, std::chrono::milliseconds timeout);
  void WaitForSocket(bool forWrite);
  // Throws for a connection that failed, Refused when a server answered and Unreachable else.
  [[noreturn]] void Failed(const std::string& conninfo) const;
  [[noreturn]] void NoAnswer() const;
  [[noreturn]] void Lost(const std::string& what);

  pg_conn* conn_ = nullptr;
  std::chrono::milliseconds timeout_;
  int cancel_;
};

// The connection string of the setting [CLINIC] Service: a connection string or URI as it is, any
// other text as the name of a pg_service.conf entry.
std::string ClinicConninfo(const std::string& setting);

// A text for a COPY row: backslash, tab, line feed and carriage return escaped.
void AppendCopyText(std::string& row, std::string_view text);

// The distinct values of an indexed column, not null, in its order: each found by one seek of the
// index, so that a column of few values in many rows is read at once. table and column are the
// program's own names, never outside input. Throws ClinicError.
std::vector<std::string> PgDistinct(PgConnection& connection, const std::string& table,
                                    const std::string& column);

// An array parameter's text ("{"a","b"}"): each element quoted, so that any text stays one element.
std::string PgArray(const std::vector<std::string>& elements);

}  // namespace tessel
