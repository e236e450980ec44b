#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "shell/UserTextMarks.h"

class QWidget;

namespace tessel {

class GridRows;
class NoticeBoxes;
class TDM;
class UserTexts;
struct TFhirOption;
struct TGlobalOption;

// The window's patient commands: the register, giving a result (or its meter's results) to a
// patient, taking its patient away, and, after a download, proposing the patient the meter's
// results were last given to. Every change reaches the grids through the data module; changed
// is told after each. GUI thread only.
class PatientCommands {
  TESSEL_USER_TEXTS(TesselHB)

 public:
  PatientCommands(const UserTexts& texts, TDM& dm, const TGlobalOption& option, NoticeBoxes& boxes,
                  QWidget& window, std::function<void()> changed);

  // The register, to find, add and change patients.
  void Manage();
  // Gives the result in row of rows, or every result of its meter without a patient, to the
  // patient the user picks.
  void Assign(const GridRows& rows, int row);
  // Takes the patient from the result in row of rows, once the user confirmed it.
  void Unassign(const GridRows& rows, int row);
  // After a transfer: for each meter of the result table whose results were given to a patient
  // before, asks whether its results without a patient go to that patient too. cut: the transfer
  // was cut short, which the question says.
  void Propose(const GridRows& results, bool cut);
  // For each patient changed here and meanwhile at another workstation, asks which version stays:
  // this workstation's (sent at the clinic link's next look), the clinic store's, or, cancelled,
  // neither yet (asked again at the next look). True when one was settled.
  bool SettleConflicts();

 private:
  // Runs a change, telling what goes wrong; then, unless change said that nothing changed, the
  // grids read the patients again.
  void Change(const std::function<bool()>& change);
  // The EHR's FHIR server the register asks too, or null for none.
  const TFhirOption* Ehr() const;

  const UserTexts& texts_;
  TDM& dm_;
  const TGlobalOption& option_;
  NoticeBoxes& boxes_;
  QWidget& window_;
  std::function<void()> changed_;
  std::int64_t proposedUpTo_ = 0;  // results up to this number were looked at by Propose
  bool settling_ = false;          // a conflict's question is open
};

}  // namespace tessel
