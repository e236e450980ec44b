#include "clinic/Postgres.h"

#include <libpq-fe.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

namespace tessel {

namespace {

using Clock = std::chrono::steady_clock;

// The first line of libpq's words: the rest repeats them or points at the server's log.
std::string FirstLine(const char* text) {
  std::string line = text ? text : "";
  if (const auto end = line.find('\n'); end != std::string::npos) line.resize(end);
  return line;
}

// The value of keyword among a connection's options, or "".
std::string OptionOf(PQconninfoOption* options, std::string_view keyword) {
  for (PQconninfoOption* option = options; option && option->keyword; ++option) {
    if (keyword == option->keyword) return option->val ? option->val : "";
  }
  return {};
}

struct OptionsFree {
  void operator()(PQconninfoOption* options) const { PQconninfoFree(options); }
};
using Options = std::unique_ptr<PQconninfoOption, OptionsFree>;

void RefuseAPasswordIn(const std::string& conninfo) {
  char* error = nullptr;
  const Options options(PQconninfoParse(conninfo.c_str(), &error));
  if (!options) {
    const std::string reason = FirstLine(error);
    PQfreemem(error);
    throw ClinicError(ClinicError::Cause::Refused,
                      "The clinic store's setting is not a connection string: " + reason);
  }
  if (!OptionOf(options.get(), "password").empty()) {
    throw ClinicError(ClinicError::Cause::Refused,
                      "The clinic store's setting holds a password, which is never kept in "
                      "APP.INI: use the password file ~/.pgpass (mode 0600), peer "
                      "authentication or a client certificate.");
  }
}

// libpq passes over a password file that others may read, with a warning nobody sees.
void RefuseAnOpenPasswordFile(PQconninfoOption* options) {
  std::string file = OptionOf(options, "passfile");
  if (file.empty()) {
    const char* home = std::getenv("HOME");
    if (!home) return;
    file = std::string(home) + "/.pgpass";
  }
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return;
  if ((status.st_mode & (S_IRWXG | S_IRWXO)) == 0) return;
  throw ClinicError(ClinicError::Cause::Refused,
                    "The password file " + file +
                        " may be read by other users, so its passwords are not used: chmod 600 " +
                        file);
}

std::vector<std::string> CommaList(const std::string& list) {
  std::vector<std::string> items;
  for (std::size_t at = 0;;) {
    const std::size_t comma = list.find(',', at);
    items.push_back(list.substr(at, comma - at));
    if (comma == std::string::npos) return items;
    at = comma + 1;
  }
}

// The first server of the setting that is reached over a network, "" when every one is local.
// As libpq reads them: the hosts and addresses are lists, and an address means TCP whatever its
// host says; a host that is a socket folder (or an abstract socket) is local.
std::string NetworkServer(PQconninfoOption* options) {
  const std::vector<std::string> hosts = CommaList(OptionOf(options, "host"));
  const std::vector<std::string> addresses = CommaList(OptionOf(options, "hostaddr"));
  for (std::size_t i = 0; i < std::max(hosts.size(), addresses.size()); ++i) {
    const std::string host = i < hosts.size() ? hosts[i] : "";
    const std::string address = i < addresses.size() ? addresses[i] : "";
    if (!address.empty()) return address;
    if (!host.empty() && host.front() != '/' && host.front() != '@') return host;
  }
  return {};
}

// Over a network only a server whose certificate names it is trusted: "require" takes any.
void RefuseAnUncheckedServer(PQconninfoOption* options) {
  const std::string server = NetworkServer(options);
  if (server.empty() || OptionOf(options, "sslmode") == "verify-full") return;
  throw ClinicError(ClinicError::Cause::Refused,
                    "The clinic store " + server +
                        " is reached over the network without sslmode=verify-full, so the "
                        "server's certificate would not be checked against its name: set "
                        "sslmode=verify-full (and sslrootcert) for it.");
}

// A no that says nothing of the request: the same request may go through later.
bool IsPassing(const std::string& sqlState) {
  // Class 08, connection exception; 57P01-57P03, the server shutting down or starting; class 53,
  // insufficient resources (a full disk, too many connections); a lock or snapshot that another
  // held; a statement cancelled.
  return sqlState.starts_with("08") || sqlState.starts_with("57P") || sqlState.starts_with("53") ||
         sqlState == "55P03" || sqlState == "40001" || sqlState == "40P01" || sqlState == "57014";
}

}  // namespace

PgResult::PgResult(pg_result* result) : result_(result) {}

void PgResult::Clear::operator()(pg_result* result) const {
  PQclear(result);
}

int PgResult::Rows() const {
  return result_ ? PQntuples(result_.get()) : 0;
}

bool PgResult::IsNull(int row, int column) const {
  return PQgetisnull(result_.get(), row, column) != 0;
}

std::string PgResult::Text(int row, int column) const {
  return std::string(TextView(row, column));
}

std::string_view PgResult::TextView(int row, int column) const {
  return std::string_view(PQgetvalue(result_.get(), row, column),
                          static_cast<std::size_t>(PQgetlength(result_.get(), row, column)));
}

PgConnection::PgConnection(const std::string& conninfo, std::chrono::milliseconds timeout,
                           int cancel)
    : timeout_(timeout), cancel_(cancel) {
  RefuseAPasswordIn(conninfo);
  // The setting is expanded as the database name is; nothing else is added to it.
  const char* keywords[] = {"dbname", nullptr};
  const char* values[] = {conninfo.c_str(), nullptr};
  conn_ = PQconnectStartParams(keywords, values, 1);
  if (!conn_) throw ClinicError(ClinicError::Cause::Unreachable, "Out of memory");
  // The server's notices ("already exists, skipping") are no concern of the user's.
  PQsetNoticeProcessor(
      conn_, [](void*, const char*) {}, nullptr);
  try {
    if (PQstatus(conn_) == CONNECTION_BAD) Failed(conninfo);
    {
      // The service entry is read by now, and no word has gone to the server yet.
      const Options options(PQconninfo(conn_));
      RefuseAnUncheckedServer(options.get());
      RefuseAnOpenPasswordFile(options.get());
    }
    const auto deadline = Clock::now() + timeout_;
    for (PostgresPollingStatusType state = PGRES_POLLING_WRITING; state != PGRES_POLLING_OK;) {
      if (state == PGRES_POLLING_FAILED) Failed(conninfo);
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0 || !Poll(state == PGRES_POLLING_READING ? POLLIN : POLLOUT, left))
        NoAnswer();
      state = PQconnectPoll(conn_);
    }
    if (PQsetnonblocking(conn_, 1) != 0) Lost(FirstLine(PQerrorMessage(conn_)));
    // A client that gave up closes the connection: the server looks for that while it works or
    // waits for a lock, and ends the work, so that nothing is left waiting there.
    Execute("SET client_connection_check_interval = '2s'");
  } catch (...) {
    PQfinish(conn_);
    throw;
  }
}

PgConnection::~PgConnection() {
  PQfinish(conn_);
}

std::string PgConnection::User() const {
  return PQuser(conn_);
}

void PgConnection::Lost(const std::string& what) {
  throw ClinicError(ClinicError::Cause::Unreachable, "The clinic store was lost: " + what);
}

void PgConnection::Failed(const std::string& conninfo) const {
  const std::string reason = FirstLine(PQerrorMessage(conn_));
  // Only the server's own no to this connection is a refusal: libpq keeps it as a result. A link
  // that broke in the handshake failed, whatever a ping through it says afterwards.
  pg_result* said = PQgetResult(conn_);
  const bool answered = said != nullptr;
  PQclear(said);
  // libpq's words are in the user's language: whether a server answered is asked of the server
  // itself. One that answers a ping turned this connection away (a role, a right, a database).
  const char* keywords[] = {"dbname", "connect_timeout", nullptr};
  const std::string seconds = std::to_string(std::max<long long>(2, timeout_.count() / 1000));
  const char* values[] = {conninfo.c_str(), seconds.c_str(), nullptr};
  switch (PQpingParams(keywords, values, 1)) {
    case PQPING_OK:
      if (!answered) break;
      throw ClinicError(ClinicError::Cause::Refused,
                        "The clinic store refused the connection: " + reason);
    case PQPING_NO_ATTEMPT:
      throw ClinicError(ClinicError::Cause::Refused,
                        "The clinic store's setting cannot be used: " + reason);
    case PQPING_REJECT:
    case PQPING_NO_RESPONSE:
      break;
  }
  throw ClinicError(ClinicError::Cause::Unreachable,
                    "The clinic store cannot be reached: " + reason);
}

void PgConnection::NoAnswer() const {
  throw ClinicError(ClinicError::Cause::Unreachable, "The clinic store did not answer within " +
                                                         std::to_string(timeout_.count()) + " ms.");
}

bool PgConnection::Poll(short events, std::chrono::milliseconds timeout) {
  pollfd wait[2] = {{PQsocket(conn_), events, 0}, {cancel_, POLLIN, 0}};
  const int ready = ::poll(wait, cancel_ < 0 ? 1 : 2, static_cast<int>(timeout.count()));
  if (ready < 0) Lost(std::strerror(errno));
  if (cancel_ >= 0 && wait[1].revents != 0)
    throw ClinicError(ClinicError::Cause::Unreachable, "stopped");
  return ready > 0;
}

void PgConnection::WaitForSocket(bool forWrite) {
  // A slow link still carrying what was written is no silent server: only a whole timeout in
  // which not a byte left this end is.
  const auto unsent = [this] {
    int queued = 0;
    return ::ioctl(PQsocket(conn_), SIOCOUTQ, &queued) == 0 ? queued : 0;
  };
  for (int before = unsent();
       !Poll(static_cast<short>(POLLIN | (forWrite ? POLLOUT : 0)), timeout_);) {
    const int now = unsent();
    // Bytes that left during this wait are progress, even the last of them.
    if (now >= before) NoAnswer();
    before = now;
  }
  if (PQconsumeInput(conn_) == 0) Lost(FirstLine(PQerrorMessage(conn_)));
}

void PgConnection::Flush() {
  // A server that takes nothing is waited for as long as one that answers nothing.
  for (int flushed; (flushed = PQflush(conn_)) != 0;) {
    if (flushed < 0) Lost(FirstLine(PQerrorMessage(conn_)));
    WaitForSocket(true);
  }
}

PgResult PgConnection::Finish() {
  Flush();
  PgResult last(nullptr);
  std::optional<ClinicError> failure;
  while (true) {
    while (PQisBusy(conn_))
      WaitForSocket(false);
    pg_result* result = PQgetResult(conn_);
    if (!result) break;
    const ExecStatusType status = PQresultStatus(result);
    if (status == PGRES_COPY_IN) return PgResult(result);
    if (status == PGRES_FATAL_ERROR && !failure) {
      const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
      const std::string sqlState = state ? state : "";
      const bool lost = PQstatus(conn_) == CONNECTION_BAD || IsPassing(sqlState);
      failure.emplace(lost ? ClinicError::Cause::Unreachable : ClinicError::Cause::Refused,
                      FirstLine(PQresultErrorMessage(result)), sqlState);
    }
    last = PgResult(result);
  }
  if (failure) throw *failure;
  if (PQstatus(conn_) == CONNECTION_BAD) Lost(FirstLine(PQerrorMessage(conn_)));
  return last;
}

PgResult PgConnection::Execute(std::string_view sql,
                               const std::vector<std::optional<std::string>>& params) {
  std::vector<const char*> values;
  values.reserve(params.size());
  for (const auto& param : params)
    values.push_back(param ? param->c_str() : nullptr);
  // Without parameters the statements may be several, as a schema's are.
  if (params.empty()) {
    Start(sql);
    return Finish();
  }
  const std::string text(sql);
  if (PQsendQueryParams(conn_, text.c_str(), static_cast<int>(values.size()), nullptr,
                        values.data(), nullptr, nullptr, 0) == 0)
    Lost(FirstLine(PQerrorMessage(conn_)));
  return Finish();
}

void PgConnection::Start(std::string_view sql) {
  const std::string text(sql);
  if (PQsendQuery(conn_, text.c_str()) == 0) Lost(FirstLine(PQerrorMessage(conn_)));
}

void PgConnection::BeginCopy(std::string_view copySql) {
  Start(copySql);
  Finish();  // PGRES_COPY_IN, or the statement's error
}

void PgConnection::PutCopyData(std::string_view rows) {
  constexpr std::size_t kPiece = 1 << 16;
  for (std::size_t at = 0; at < rows.size();) {
    const std::size_t size = std::min(kPiece, rows.size() - at);
    const int put = PQputCopyData(conn_, rows.data() + at, static_cast<int>(size));
    if (put < 0) Lost(FirstLine(PQerrorMessage(conn_)));
    if (put == 0) {
      WaitForSocket(true);
      continue;
    }
    at += size;
  }
  // Out to the server now, and no further ahead of it than the socket holds.
  Flush();
}

void PgConnection::EndCopy() {
  int ended;
  while ((ended = PQputCopyEnd(conn_, nullptr)) == 0)
    WaitForSocket(true);
  if (ended < 0) Lost(FirstLine(PQerrorMessage(conn_)));
  Finish();
}

bool PgConnection::WaitForNotice(int wake, std::chrono::milliseconds timeout) {
  const auto take = [this] {
    bool came = false;
    while (PGnotify* notice = PQnotifies(conn_)) {
      PQfreemem(notice);
      came = true;
    }
    return came;
  };
  if (take()) return true;
  pollfd wait[3] = {{PQsocket(conn_), POLLIN, 0}, {wake, POLLIN, 0}, {cancel_, POLLIN, 0}};
  if (::poll(wait, cancel_ < 0 ? 2 : 3, static_cast<int>(timeout.count())) < 0 && errno != EINTR)
    Lost(std::strerror(errno));
  if (cancel_ >= 0 && wait[2].revents != 0)
    throw ClinicError(ClinicError::Cause::Unreachable, "stopped");
  // A server that went away makes the socket readable too, and the input ends.
  if (wait[0].revents != 0 && PQconsumeInput(conn_) == 0) Lost(FirstLine(PQerrorMessage(conn_)));
  return take();
}

std::string ClinicConninfo(const std::string& setting) {
  const bool conninfo = setting.find('=') != std::string::npos ||
                        setting.starts_with("postgresql://") || setting.starts_with("postgres://");
  return conninfo ? setting : "service=" + setting;
}

void AppendCopyText(std::string& row, std::string_view text) {
  while (!text.empty()) {
    const std::size_t special = text.find_first_of("\\\t\n\r");
    row.append(text.substr(0, special));
    if (special == std::string_view::npos) return;
    row += '\\';
    switch (text[special]) {
      case '\t':
        row += 't';
        break;
      case '\n':
        row += 'n';
        break;
      case '\r':
        row += 'r';
        break;
      default:
        row += '\\';
    }
    text.remove_prefix(special + 1);
  }
}

std::vector<std::string> PgDistinct(PgConnection& connection, const std::string& table,
                                    const std::string& column) {
  const PgResult values = connection.Execute(
      "WITH RECURSIVE found(value) AS (SELECT min(" + column + ") FROM " + table +
      " UNION ALL SELECT (SELECT min(" + column + ") FROM " + table + " WHERE " + column +
      " > found.value) FROM found WHERE found.value IS NOT NULL) SELECT value FROM found WHERE "
      "value IS NOT NULL");
  std::vector<std::string> distinct;
  for (int row = 0; row < values.Rows(); ++row)
    distinct.push_back(values.Text(row, 0));
  return distinct;
}

std::string PgArray(const std::vector<std::string>& elements) {
  std::string array = "{";
  for (const std::string& element : elements) {
    if (array.size() > 1) array += ',';
    array += '"';
    for (const char c : element) {
      if (c == '"' || c == '\\') array += '\\';
      array += c;
    }
    array += '"';
  }
  return array + "}";
}

}  // namespace tessel
