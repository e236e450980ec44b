/*
 * Turns text typed into a patient search into a query and runs it on a worker thread. Ask stores
 * the text with a running count under the mutex and wakes the worker; Run waits until that count
 * stands still over one pause, and Answer then splits the text, searches, and packs the patients
 * or the failure into one result for tell_. The FHIR client stays open in Run from text to text,
 * until an EhrError drops it.
 */
#include "ehr/EhrPatientFinder.h"

#include <optional>
#include <sstream>

#include "ehr/EhrError.h"

namespace tessel {

namespace {

// Only the shape counts: month and day are not checked for range, so 1980-13-45 also passes as a
// date.
bool IsDate(const std::string& word) {
  return word.size() == 10 && word[4] == '-' && word[7] == '-' &&
         word.find_first_not_of("0123456789-") == std::string::npos;
}

}  // namespace

EhrQuery EhrQueryOf(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  EhrQuery query;
  for (std::string word; in >> word;) {
    if (IsDate(word)) {
      query.birthDate = word;
    } else {
      words.push_back(word);
    }
  }
  // MRN-0042 alone becomes the identifier, but with a date beside it the word is taken as a name.
  // Of Anna Maria Schmidt, Anna and Schmidt are asked and Maria is dropped.
  if (words.size() == 1 && query.birthDate.empty() &&
      words.front().find_first_of("0123456789") != std::string::npos) {
    query.identifier = words.front();
    return query;
  }
  if (!words.empty()) query.family = words.back();
  if (words.size() > 1) query.given = words.front();
  return query;
}

EhrPatientFinder::EhrPatientFinder(TFhirOption option, std::string system,
                                   std::function<void(const EhrPatientsFound&)> tell,
                                   std::chrono::milliseconds pause)
    : option_(std::move(option)),
      system_(std::move(system)),
      tell_(std::move(tell)),
      pause_(pause) {
  worker_.Start([this](std::stop_token stop) { Run(stop); });
}

void EhrPatientFinder::Ask(std::string text) {
  {
    std::lock_guard lock(mutex_);
    text_ = std::move(text);
    ++asked_;
  }
  worker_.Wake();
}

EhrPatientsFound EhrPatientFinder::Answer(const std::string& text,
                                          std::optional<FhirClient>& client) {
  EhrPatientsFound found;
  found.text = text;
  const EhrQuery query = EhrQueryOf(text);
  if (query.Empty()) return found;
  try {
    // Made inside the try, so a setting the client's constructor refuses comes back as an answer
    // instead of leaving the thread's function.
    if (!client) client.emplace(option_, worker_.CancelFd());
    EhrPatientSearch search(*client, system_);
    found.patients = query.identifier.empty()
                         ? search.ByName(query.family, query.given, query.birthDate)
                         : search.ByIdentifier(query.identifier);
  } catch (const EhrError& error) {
    // A connection that failed is opened afresh for the next text.
    client.reset();
    found.kind = error.GetCause() == EhrError::Cause::Unreachable
                     ? EhrPatientsFound::Kind::Unreachable
                     : EhrPatientsFound::Kind::Refused;
    found.reason = error.what();
  }
  return found;
}

void EhrPatientFinder::Run(std::stop_token stop) {
  std::optional<FhirClient> client;
  while (!stop.stop_requested()) {
    if (worker_.Pause(stop, std::chrono::hours(1), std::chrono::milliseconds(0))) return;
    // Each key wakes the loop again: the text is asked once it stood still for the pause.
    std::uint64_t seen = 0;
    std::string text;
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        // If asked_ went from 1 to 3 during the pause, the third text is copied and the pause
        // starts over; only an unchanged count leaves the loop.
        if (asked_ == seen) break;
        seen = asked_;
        text = text_;
      }
      if (worker_.Pause(stop, pause_, std::chrono::milliseconds(0))) return;
    }
    const EhrPatientsFound found = Answer(text, client);
    if (stop.stop_requested()) return;
    tell_(found);
  }
}

}  // namespace tessel
