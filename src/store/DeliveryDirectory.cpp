#include "store/DeliveryDirectory.h"

#include "shell/DateTime.h"
#include "shell/Translation.h"
#include "store/Outbox.h"
#include "store/Sqlite.h"

namespace tessel {

const std::vector<FieldDef>& DeliveryFields() {
  static const std::vector<FieldDef> fields = {{"Delivery", FieldType::Text, 50},
                                               {"DeliveryNote", FieldType::Text, 255}};
  return fields;
}

void DeliveryDirectory::Attach(Database* db, std::string destination) {
  db_ = db;
  destination_ = std::move(destination);
  loaded_ = false;
  rows_.clear();
}

void DeliveryDirectory::Load() const {
  rows_.clear();
  mark_ = 0;
  loaded_ = true;
  if (!db_ || destination_.empty()) return;
  mark_ = Outbox(*db_, destination_).Mark(OutboxKind::EhrResults);
  Statement newest(*db_,
                   "SELECT r.fResultID, r.fSeq, d.fAt, x.fReason FROM Result_Revision r JOIN "
                   "(SELECT max(fSeq) AS fLast FROM Result_Revision GROUP BY fResultID) n ON "
                   "r.fSeq = n.fLast LEFT JOIN Outbox_Delivered d ON d.fDestination = ?1 AND "
                   "d.fKind = ?2 AND d.fID = r.fSeq LEFT JOIN Outbox_Refused x ON "
                   "x.fDestination = ?1 AND x.fKind = ?2 AND x.fID = r.fSeq");
  newest.Bind(1, destination_);
  newest.Bind(2, OutboxKindName(OutboxKind::EhrResults));
  while (newest.Step()) {
    rows_[newest.Integer(0)] = {newest.Integer(1), newest.IsNull(2) ? "" : newest.Text(2),
                                newest.IsNull(3) ? "" : newest.Text(3)};
  }
}

void DeliveryDirectory::Fill(std::int64_t row, bool hasPatient, std::vector<FieldValue>& fields,
                             std::size_t at, const UserTexts& texts) const {
  if (destination_.empty()) return;
  if (!loaded_) Load();
  const auto found = rows_.find(row);
  // A row whose patient was taken away was withdrawn: it waits for a patient again.
  if (!hasPatient && (found == rows_.end() || found->second.seq <= mark_)) {
    fields[at] = texts.LangText("Waiting for a patient");
    return;
  }
  if (found == rows_.end()) return;
  const Newest& newest = found->second;
  if (!newest.refused.empty()) {
    fields[at] = texts.LangText("Refused");
    fields[at + 1] = newest.refused;
  } else if (newest.seq > mark_) {
    fields[at] = texts.LangText("Waiting");
  } else if (newest.deliveredAt.size() < 16) {
    // Refused, then set aside for good by a user.
    fields[at] = texts.LangText("Set aside");
  } else {
    const std::string today = LocalNowText("%Y-%m-%d");
    const std::string when = newest.deliveredAt.compare(0, 10, today) == 0
                                 ? newest.deliveredAt.substr(11, 5)
                                 : newest.deliveredAt.substr(0, 10);
    fields[at] = WithArguments(texts.LangText("Delivered %1"), {when});
  }
}

}  // namespace tessel
