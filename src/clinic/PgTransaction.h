#pragma once

#include <string_view>

namespace tessel {

class PgConnection;

// A transaction of the clinic store, ended when the guard goes: committed by Commit, rolled back
// otherwise. A connection lost meanwhile ended it by itself, which the rollback takes as done.
// One owner, on the connection's thread.
class PgTransaction {
 public:
  // Begins with begin ("BEGIN", or with an isolation level). Throws ClinicError.
  explicit PgTransaction(PgConnection& connection, std::string_view begin = "BEGIN");
  ~PgTransaction();
  PgTransaction(const PgTransaction&) = delete;
  PgTransaction& operator=(const PgTransaction&) = delete;

  // Throws ClinicError; the transaction is over either way.
  void Commit();
  // The connection was lost, and the transaction with it: the guard says nothing more to the
  // server, which may not answer.
  void Abandon() { open_ = false; }

 private:
  PgConnection& connection_;
  bool open_ = true;
};

}  // namespace tessel
