#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/DateTime.h"

namespace tessel {

class Database;

// What identifies a stored result: the meter, when it was measured and the lines it sent.
struct StoredResult {
  std::string meterId;
  std::optional<TDateTime> date;  // the measurement's date and time
  std::string timeText;
  // The lines stored as received: of the analytes with a display text, in the table's order.
  std::vector<std::string> lines;
};

// Calls visit with every row of the result table and then of the history, read one at a time so
// that memory does not grow with the tables. Throws DatabaseError naming the statement.
void ForEachStoredResult(Database& db, const std::function<void(const StoredResult&)>& visit);

}  // namespace tessel
