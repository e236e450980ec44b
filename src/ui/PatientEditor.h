#pragma once

#include <QDialog>

#include "shell/UserTextMarks.h"
#include "store/PatientRegister.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace tessel {

class DateField;
class UserTexts;

// The form of one patient, new or to be changed: names, birth date, gender, the clinic's
// identifier, phone and e-mail. OK stores it in the register; what the register refuses is said
// in the form, which stays open. GUI thread only.
class PatientEditor : public QDialog {
  TESSEL_USER_TEXTS(TesselHB)

 public:
  // patient: the one to change, or one without an id (and with its identifier's system) for a
  // new patient. A patient from the EHR is shown, not changed: with an EHR to ask (ehr), the
  // editor ends with kUpdateFromEhr when the user asks for the patient to be read again.
  PatientEditor(const UserTexts& texts, PatientRegister& patients, Patient patient,
                bool ehr = false, QWidget* parent = nullptr);

  static constexpr int kUpdateFromEhr = 2;

  // The patient as stored, once OK was pressed.
  const Patient& Stored() const { return patient_; }
  // A FHIR gender code's English name, to be translated.
  static const char* GenderName(const std::string& code);

 private:
  void Store();

  const UserTexts& texts_;
  PatientRegister& patients_;
  Patient patient_;
  QLineEdit* identifier_;
  QLineEdit* first_;
  QLineEdit* middle_;
  QLineEdit* last_;
  DateField* birthDate_;
  QComboBox* gender_;
  QLineEdit* phone_;
  QLineEdit* email_;
  QLabel* error_;
};

}  // namespace tessel
