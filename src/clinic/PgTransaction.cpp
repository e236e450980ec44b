#include "clinic/PgTransaction.h"

#include "clinic/Postgres.h"

namespace tessel {

PgTransaction::PgTransaction(PgConnection& connection, std::string_view begin)
    : connection_(connection) {
  connection_.Execute(begin);
}

PgTransaction::~PgTransaction() {
  if (!open_) return;
  try {
    connection_.Execute("ROLLBACK");
  } catch (const ClinicError&) {
    // A lost connection ended the transaction by itself.
  }
}

void PgTransaction::Commit() {
  open_ = false;
  connection_.Execute("COMMIT");
}

}  // namespace tessel
