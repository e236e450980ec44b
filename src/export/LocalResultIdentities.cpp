/*
 * Loads the newest revisions into a map up front, then gives back a function that combines the
 * file's identity, a row's number and its revision from that map.
 */
#include "export/LocalResultIdentities.h"

#include <memory>
#include <unordered_map>

#include "export/FhirResources.h"
#include "store/GridRows.h"
#include "store/Outbox.h"
#include "store/Sqlite.h"

namespace tessel {

std::function<std::string(int row)> LocalResultIdentities(Database& local, const GridRows& rows) {
  // Only rows given a patient have revisions: few beside the rows a file holds.
  auto revisions = std::make_shared<std::unordered_map<std::int64_t, std::int64_t>>();
  Statement newest(local, "SELECT fResultID, max(fRevision) FROM Result_Revision GROUP BY 1");
  while (newest.Step())
    (*revisions)[newest.Integer(0)] = newest.Integer(1);
  const int id = rows.CheckedIndex("fID");
  // The function holds rows by reference, so rows must outlive it; its copies share one map.
  return [file = LocalFileIdentity(local), revisions, id, &rows](int row) {
    const FieldValue value = rows.Value(row, id);
    if (IsNull(value)) return std::string();
    const std::int64_t number = AsInteger(value);
    const auto known = revisions->find(number);
    // With revisions 1 and 3 stored, number 12 is told as revision 3.
    return ResultIdentity(file, number, known == revisions->end() ? 0 : known->second);
  };
}

}  // namespace tessel
