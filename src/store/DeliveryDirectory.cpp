/*
 * Works out, for each configured destination, how a result row's newest revision stands, and turns
 * the standing furthest from delivered into display texts. Attach and Forget only clear the loaded
 * flag; the next Fill with a destination set runs Load, which caches the newest revisions per
 * destination. Later Fill calls answer from that cache, so they see changes in the file only after
 * another Forget or Attach.
 */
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

void DeliveryDirectory::Attach(Database* db, std::vector<std::string> destinations) {
  db_ = db;
  destinations_.clear();
  for (std::string& name : destinations)
    destinations_.push_back({std::move(name), 0, {}});
  loaded_ = false;
}

// Runs from the const Fill, which is why the cache members are mutable.
void DeliveryDirectory::Load() const {
  loaded_ = true;
  for (Destination& destination : destinations_) {
    destination.rows.clear();
    destination.mark = 0;
    if (!db_) continue;
    destination.mark = Outbox(*db_, destination.name).Mark(OutboxKind::EhrResults);
    // The inner select keeps the highest fSeq of each result, and the outer joins look up delivery
    // and refusal for that revision alone. An acknowledgement of an older revision therefore
    // doesn't count once a newer one exists.
    Statement newest(*db_,
                     "SELECT r.fResultID, r.fSeq, d.fAt, x.fReason FROM Result_Revision r JOIN "
                     "(SELECT max(fSeq) AS fLast FROM Result_Revision GROUP BY fResultID) n ON "
                     "r.fSeq = n.fLast LEFT JOIN Outbox_Delivered d ON d.fDestination = ?1 AND "
                     "d.fKind = ?2 AND d.fID = r.fSeq LEFT JOIN Outbox_Refused x ON "
                     "x.fDestination = ?1 AND x.fKind = ?2 AND x.fID = r.fSeq");
    newest.Bind(1, destination.name);
    newest.Bind(2, OutboxKindName(OutboxKind::EhrResults));
    while (newest.Step()) {
      destination.rows[newest.Integer(0)] = {newest.Integer(1),
                                             newest.IsNull(2) ? "" : newest.Text(2),
                                             newest.IsNull(3) ? "" : newest.Text(3)};
    }
  }
}

std::optional<DeliveryDirectory::Standing> DeliveryDirectory::StandingOf(
    const Destination& destination, std::int64_t row, bool hasPatient, const Newest*& newest) {
  const auto found = destination.rows.find(row);
  newest = found == destination.rows.end() ? nullptr : &found->second;
  // A row whose patient was taken away was withdrawn: it waits for a patient again.
  if (!hasPatient && (!newest || newest->seq <= destination.mark))
    return Standing::WaitingForPatient;
  // Order matters from here: a refusal is reported whichever side of the mark its revision is on.
  // Otherwise, with a mark of 40, revision 42 is Waiting, while 38 is Delivered or SetAside by its
  // time.
  if (!newest) return std::nullopt;
  if (!newest->refused.empty()) return Standing::Refused;
  if (newest->seq > destination.mark) return Standing::Waiting;
  // Refused, then set aside for good by a user.
  if (newest->deliveredAt.size() < 16) return Standing::SetAside;
  return Standing::Delivered;
}

void DeliveryDirectory::Fill(std::int64_t row, bool hasPatient, std::vector<FieldValue>& fields,
                             std::size_t at, const UserTexts& texts) const {
  if (destinations_.empty()) return;
  if (!loaded_) Load();
  std::optional<Standing> furthest;
  const Newest* told = nullptr;
  std::string deliveredAt;  // the latest acknowledgement of those delivered
  for (const Destination& destination : destinations_) {
    const Newest* newest = nullptr;
    const std::optional<Standing> standing = StandingOf(destination, row, hasPatient, newest);
    if (!standing) continue;
    // Times in this fixed form sort as text in time order, so a plain comparison finds the latest.
    if (*standing == Standing::Delivered && newest->deliveredAt > deliveredAt)
      deliveredAt = newest->deliveredAt;
    // Compares by enum order: Delivered at one destination and Waiting at another gives Waiting.
    // On a tie the first destination stays, and its refusal words become the note.
    if (!furthest || *standing > *furthest) furthest = standing, told = newest;
  }
  if (!furthest) return;
  switch (*furthest) {
    case Standing::WaitingForPatient:
      fields[at] = texts.LangText("Waiting for a patient");
      break;
    case Standing::Refused:
      fields[at] = texts.LangText("Refused");
      fields[at + 1] = told->refused;
      break;
    case Standing::Waiting:
      fields[at] = texts.LangText("Waiting");
      break;
    case Standing::SetAside:
      fields[at] = texts.LangText("Set aside");
      break;
    case Standing::Delivered: {
      const std::string today = LocalNowText("%Y-%m-%d");
      // Acknowledged at "2024-05-03 14:07:09", a row shows "14:07" on that day and "2024-05-03" on
      // others.
      const std::string when = deliveredAt.compare(0, 10, today) == 0 ? deliveredAt.substr(11, 5)
                                                                      : deliveredAt.substr(0, 10);
      fields[at] = WithArguments(texts.LangText("Delivered %1"), {when});
      break;
    }
  }
}

}  // namespace tessel
