#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "shell/UserTextMarks.h"
#include "store/FieldValue.h"

namespace tessel {

class Database;
class UserTexts;

// The calculated fields that tell whether a result row reached the EHR: "Delivery", and
// "DeliveryNote", the receiver's words when it refused the row.
const std::vector<FieldDef>& DeliveryFields();

// Fills the Delivery field of result rows for the destinations of the EHR, read whole the first
// time it is asked after Attach or Forget: each row's newest revision (ResultRevisions) and
// whether each destination acknowledged it (and when), refused it (and why) or has it waiting;
// a row tells the furthest from delivered of its destinations. A row of no patient waits for one.
// Without a destination the field stays empty. One thread.
class DeliveryDirectory {
  TESSEL_USER_TEXTS(TesselHB)

 public:
  // db: the file to read from, or null for none; destinations: the outbox's names of the
  // destinations, none for none.
  void Attach(Database* db, std::vector<std::string> destinations);
  // Reads again when next asked: something was delivered, refused or given a patient.
  void Forget() { loaded_ = false; }
  // Sets the delivery fields from fields[at] on for the row numbered row, which has a patient or
  // not, in the user's language: "Delivered HH:MM" (the date when not today), "Waiting", "Waiting
  // for a patient", "Refused", with the receiver's words as the note, or "Set aside" (for good,
  // by a user). Throws DatabaseError.
  void Fill(std::int64_t row, bool hasPatient, std::vector<FieldValue>& fields, std::size_t at,
            const UserTexts& texts) const;

 private:
  struct Newest {
    std::int64_t seq = 0;
    std::string deliveredAt;  // "YYYY-MM-DD HH:MM:SS", "" while not delivered
    std::string refused;      // the receiver's words, "" unless refused
  };

  // How a row stands with one destination, the further from delivered the greater.
  enum class Standing { Delivered, SetAside, Waiting, WaitingForPatient, Refused };
  struct Destination {
    std::string name;
    std::int64_t mark = 0;
    std::unordered_map<std::int64_t, Newest> rows;
  };

  void Load() const;
  // nullptr for no standing: the row was never given a patient nor withdrawn from one.
  static std::optional<Standing> StandingOf(const Destination& destination, std::int64_t row,
                                            bool hasPatient, const Newest*& newest);

  Database* db_ = nullptr;
  mutable std::vector<Destination> destinations_;
  mutable bool loaded_ = false;
};

}  // namespace tessel
