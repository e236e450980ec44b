#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "shell/UserTextMarks.h"
#include "store/PatientRegister.h"

class QComboBox;
class QHBoxLayout;
class QLabel;
class QWidget;

namespace tessel {

class UserTexts;

// The choice of whose results a page shows: every patient's, or one patient's, in the page's bar.
// Shown only while some result has a patient. GUI thread only.
class PatientChoice {
  TESSEL_USER_TEXTS(TesselHB)

 public:
  // Puts the choice into bar at the place at, into page; the combo box is named "cb" + name +
  // "Patient". chosen is told each choice the user makes: a patient's number, or nullopt for
  // every patient.
  PatientChoice(const UserTexts& texts, QWidget& page, QHBoxLayout& bar, int at,
                const QString& name,
                std::function<void(std::optional<std::int64_t> patient)> chosen);

  // The patients to choose from, those that results have; the one chosen stays chosen while it is
  // among them. None hides the choice.
  void SetPatients(const std::vector<Patient>& patients);
  std::optional<std::int64_t> Chosen() const;
  // The patient chosen, as SetPatients gave it; nothing for every patient.
  std::optional<Patient> ChosenPatient() const;

 private:
  const UserTexts& texts_;
  QLabel* label_;
  QComboBox* patients_;
  std::vector<Patient> offered_;  // the patients of the combo box, in its order after "every"
};

}  // namespace tessel
