#pragma once

#include <cstdint>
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

// Fills the Delivery field of result rows for one destination of the EHR, read whole the first
// time it is asked after Attach or Forget: each row's newest revision (ResultRevisions) and
// whether the destination acknowledged it (and when), refused it (and why) or has it waiting. A
// row of no patient waits for one. Without a destination the field stays empty. One thread.
class DeliveryDirectory {
  TESSEL_USER_TEXTS(TesselHB)

 public:
  // db: the file to read from, or null for none; destination: the outbox's name of the
  // destination, "" for none.
  void Attach(Database* db, std::string destination);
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

  void Load() const;

  Database* db_ = nullptr;
  std::string destination_;
  mutable bool loaded_ = false;
  mutable std::int64_t mark_ = 0;
  mutable std::unordered_map<std::int64_t, Newest> rows_;
};

}  // namespace tessel
