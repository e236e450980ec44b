#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ehr/EhrPatientSearch.h"
#include "shell/Settings.h"
#include "shell/WorkerThread.h"

namespace tessel {

// What the EHR answered to a text typed.
struct EhrPatientsFound {
  enum class Kind { Found, Unreachable, Refused };

  std::string text;  // as typed
  Kind kind = Kind::Found;
  std::vector<EhrPatient> patients;
  std::string reason;  // why it is Unreachable or Refused
};

// How a text typed into a search is asked of the EHR: one word with a digit in it (and no date)
// is an identifier; otherwise the last word is the family name, the first the given name, and a
// word YYYY-MM-DD the birth date.
struct EhrQuery {
  std::string identifier;
  std::string family, given, birthDate;
  bool Empty() const { return identifier.empty() && family.empty() && given.empty(); }
};
EhrQuery EhrQueryOf(const std::string& text);

// Searches the EHR's register as a user types, on a thread of its own: a text is asked once it
// stood still for the pause, so a word typed is one request, not one a key, and the window never
// waits for the EHR. Only the newest text is asked; tell is called on the finder's thread with
// each answer (which the caller matches against what is typed now), never after the destructor
// began.
class EhrPatientFinder {
 public:
  // option: [FHIR]; system: [PATIENTS] IdentifierSystem.
  EhrPatientFinder(TFhirOption option, std::string system,
                   std::function<void(const EhrPatientsFound&)> tell,
                   std::chrono::milliseconds pause = std::chrono::milliseconds(400));
  // Stops the thread, cutting a request short, and joins it.
  ~EhrPatientFinder() = default;
  EhrPatientFinder(const EhrPatientFinder&) = delete;
  EhrPatientFinder& operator=(const EhrPatientFinder&) = delete;

  // The user typed text. Any thread.
  void Ask(std::string text);

 private:
  void Run(std::stop_token stop);
  EhrPatientsFound Answer(const std::string& text, std::optional<FhirClient>& client);

  const TFhirOption option_;
  const std::string system_;
  const std::function<void(const EhrPatientsFound&)> tell_;
  const std::chrono::milliseconds pause_;
  std::mutex mutex_;         // guards text_ and asked_
  std::string text_;         // the newest text typed
  std::uint64_t asked_ = 0;  // how many texts were typed
  WorkerThread worker_;      // last: it starts after the members it uses, stops before them
};

}  // namespace tessel
