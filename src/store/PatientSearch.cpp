#include "store/PatientSearch.h"

#include <algorithm>

#include "shell/SearchFold.h"

namespace tessel {

namespace {

// Whether one of the words, each ended by '\n', begins with prefix.
bool Begins(std::string_view words, std::string_view prefix) {
  for (std::size_t at = 0; at < words.size(); at = words.find('\n', at) + 1) {
    if (words.compare(at, prefix.size(), prefix) == 0 && words.find('\n', at) >= at + prefix.size())
      return true;
  }
  return false;
}

}  // namespace

PatientSearch::PatientSearch(PatientRegister& patients) : patients_(patients) {
  for (const Patient& p : patients.All()) {
    Entry entry{p.id, {}};
    for (const std::string* field : {&p.last, &p.first, &p.middle, &p.identifier, &p.birthDate}) {
      if (!field->empty()) entry.words += FoldedForSearch(*field) + '\n';
    }
    // The whole name without blanks, in either order: "王小明" is written so, family name first.
    entry.words += FoldedForSearch(p.last + p.first + p.middle) + '\n';
    entry.words += FoldedForSearch(p.first + p.middle + p.last) + '\n';
    entries_.push_back(std::move(entry));
  }
}

std::vector<Patient> PatientSearch::Find(const std::string& text, int limit) const {
  std::vector<std::string> typed;
  const std::string folded = FoldedForSearch(text);
  for (std::size_t at = 0; (at = folded.find_first_not_of(' ', at)) != std::string::npos;) {
    const std::size_t end = std::min(folded.find(' ', at), folded.size());
    typed.push_back(folded.substr(at, end - at));
    at = end;
  }
  std::vector<Patient> found;
  for (const Entry& entry : entries_) {
    if (static_cast<int>(found.size()) >= limit) break;
    if (!std::all_of(typed.begin(), typed.end(),
                     [&](const std::string& word) { return Begins(entry.words, word); }))
      continue;
    // A patient removed from the file since is passed over.
    if (auto patient = patients_.ById(entry.id)) found.push_back(std::move(*patient));
  }
  return found;
}

}  // namespace tessel
