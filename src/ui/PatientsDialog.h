#pragma once

#include <QDialog>
#include <memory>
#include <optional>
#include <string>

#include "ehr/EhrPatientFinder.h"
#include "shell/UserTextMarks.h"
#include "store/PatientRegister.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace tessel {

class PatientSearch;
class UserTexts;

// The results a patient may be given: the selected one, or every result of its meter without a
// patient, waiting of them.
struct AssignScope {
  std::string meter;
  int waiting = 0;
};

// The patient register: a search as the user types over names, identifier and birth date, the
// patients found, and Add and Edit. With an EHR, what is typed is asked of the EHR's register too
// (EhrPatientFinder), its matches listed below the register's and taken into it by the user;
// an EHR away is said beside the field, and the register still answers. To assign results it
// also offers the choice between the selected result and every result of its meter without a
// patient; neither that nor a patient is chosen for the user, and Assign waits for both. GUI
// thread only.
class PatientsDialog : public QDialog {
  TESSEL_USER_TEXTS(TesselHB)

 public:
  // system: the identifier system of new patients. scope: to assign results, or nullopt to keep
  // the register only. ehr: the EHR's FHIR server ([FHIR]), or null for none. Throws
  // DatabaseError when the register cannot be read.
  PatientsDialog(const UserTexts& texts, PatientRegister& patients, std::string system,
                 std::optional<AssignScope> scope, const TFhirOption* ehr,
                 QWidget* parent = nullptr);
  ~PatientsDialog() override;

  // The patient Assign was pressed for.
  const std::optional<Patient>& Chosen() const { return chosen_; }
  // Whether every result of the meter without a patient is to be assigned, not the one selected.
  bool WholeMeter() const;
  // Whether a patient was added or changed.
  bool Changed() const { return changed_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Find();
  std::optional<Patient> Selected() const;
  // Assign waits for a patient and a choice of results.
  void EnableAssign();
  void Edit(Patient patient);
  // Asks the EHR what is typed now.
  void AskEhr();
  // What the EHR answered, when it answers what is typed now.
  void ShowEhr(const EhrPatientsFound& found);
  // Takes the EHR's patient into the register and shows it there.
  void TakeFromEhr(const EhrPatient& patient);

  const UserTexts& texts_;
  PatientRegister& patients_;
  std::string system_;
  std::unique_ptr<PatientSearch> search_;
  std::vector<Patient> shown_;
  std::optional<Patient> chosen_;
  bool changed_ = false;
  QLineEdit* find_;
  QTableWidget* list_;
  QPushButton* edit_;
  QPushButton* assign_ = nullptr;
  QRadioButton* wholeMeter_ = nullptr;
  QRadioButton* selectedOnly_ = nullptr;
  QLabel* found_;
  QLabel* ehrSaid_ = nullptr;  // how the EHR's search stands, beside the field
  QTableWidget* ehrList_ = nullptr;
  QPushButton* fromEhr_ = nullptr;
  std::vector<EhrPatient> ehrShown_;
  std::string updating_;  // the identifier of a patient to read again from the EHR
  // Last: its thread stops before what it tells goes.
  std::unique_ptr<EhrPatientFinder> finder_;
};

}  // namespace tessel
