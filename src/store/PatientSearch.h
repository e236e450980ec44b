#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/PatientRegister.h"

namespace tessel {

// The register's patients held for a search as the user types: of each patient only its number
// and what is searched (names, identifier, birth date), in memory, in the order patients are
// listed (last name, first name), so that a key is answered without a scan of the file. Made
// from the register as it is at the time; one thread, on the register's.
class PatientSearch {
 public:
  // Patients found by Find at most.
  static constexpr int kFoundAtMost = 50;

  // Reads what is searched of every patient. Throws DatabaseError.
  explicit PatientSearch(PatientRegister& patients);

  // The patients each of whose words of text begins a name, the whole name in either order, the
  // identifier or the birth date, compared as FoldedForSearch has them ("weiss" finds Weiß), in
  // the listed order; up to limit. Every patient for an empty text.
  // Throws DatabaseError.
  std::vector<Patient> Find(const std::string& text, int limit = kFoundAtMost) const;
  std::size_t Size() const { return entries_.size(); }

 private:
  struct Entry {
    std::int64_t id;
    std::string words;  // lower-cased, each ended by '\n'
  };

  PatientRegister& patients_;
  std::vector<Entry> entries_;
};

}  // namespace tessel
