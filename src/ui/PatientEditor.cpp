/*
 * Shows one patient in a form and writes it to the register, or shows it read-only when it came
 * from the EHR. The constructor fills the fields from patient_; Store goes the other way, copying
 * the fields into a second Patient that replaces patient_ only after the register took it. The
 * caller runs the dialog and tells by its result whether Stored is a newly stored patient, an
 * unchanged one, or one to be read from the EHR again. An error keeps the dialog open with
 * everything typed still in place.
 */
#include "ui/PatientEditor.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/QtText.h"
#include "shell/Translation.h"
#include "store/Sqlite.h"
#include "ui/DateField.h"

namespace tessel {

PatientEditor::PatientEditor(const UserTexts& texts, PatientRegister& patients, Patient patient,
                             bool ehr, QWidget* parent)
    : QDialog(parent), texts_(texts), patients_(patients), patient_(std::move(patient)) {
  setObjectName(QStringLiteral("FrmPatient"));
  setWindowTitle(ToQString(texts_.LangText("Patient")));
  setMinimumWidth(420);
  auto* form = new QFormLayout;
  // Adds one labelled text row and returns its edit. Rows appear in the order of the calls, so the
  // calls below fix the form's layout.
  const auto line = [&](const char* name, const std::string& label, const std::string& text,
                        int length) {
    auto* edit = new QLineEdit(ToQString(text), this);
    edit->setObjectName(QLatin1String(name));
    edit->setMaxLength(length);
    form->addRow(ToQString(label), edit);
    return edit;
  };
  identifier_ = line("edtIdentifier", texts_.LangText("&Identifier:"), patient_.identifier, 64);
  first_ = line("edtFirstName", texts_.LangText("&First name:"), patient_.first, 30);
  middle_ = line("edtMiddleName", texts_.LangText("&Middle name:"), patient_.middle, 30);
  last_ = line("edtLastName", texts_.LangText("&Last name:"), patient_.last, 30);
  // A new patient starts with no birth date and no gender: what nobody gave is not stored.
  birthDate_ = new DateField(texts_, QStringLiteral("yyyy-MM-dd"), QDate(1900, 1, 1),
                             QDate::currentDate(), this);
  birthDate_->Edit().setObjectName(QStringLiteral("edtBirthDate"));
  // An empty or unreadable date gives an invalid QDate, which leaves the field without a date.
  const QDate born = QDate::fromString(ToQString(patient_.birthDate), Qt::ISODate);
  if (born.isValid()) birthDate_->SetDate(born);
  form->addRow(ToQString(texts_.LangText("&Birth date:")), birthDate_);
  gender_ = new QComboBox(this);
  gender_->setObjectName(QStringLiteral("cbGender"));
  gender_->addItem(ToQString(texts_.LangText("Not given")), QString());
  for (const char* code : {"female", "male", "other", "unknown"})
    gender_->addItem(ToQString(texts_.LangText(GenderName(code))), QString::fromLatin1(code));
  // findData gives -1 for a code not in the list, and max turns that into row 0, "Not given".
  // "male" gives 2, as "Not given" comes before "female".
  gender_->setCurrentIndex(std::max(0, gender_->findData(ToQString(patient_.gender))));
  form->addRow(ToQString(texts_.LangText("&Gender:")), gender_);
  phone_ = line("edtPhone", texts_.LangText("&Phone:"), patient_.phone, 30);
  email_ = line("edtEmail", texts_.LangText("&E-mail:"), patient_.email, 30);
  // Each field's label names it to assistive technology too.
  for (int row = 0; row < form->rowCount(); ++row) {
    auto* label = qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::LabelRole)->widget());
    QWidget* field = form->itemAt(row, QFormLayout::FieldRole)->widget();
    label->setBuddy(field);
    // "&First name:" is announced as "First name", without the shortcut mark and the colon.
    const QString name = label->text().remove(QLatin1Char('&')).remove(QLatin1Char(':'));
    field->setAccessibleName(name);
    // The date field wraps an edit of its own, which needs the name as well as its wrapper.
    if (field == birthDate_) birthDate_->Edit().setAccessibleName(name);
  }
  error_ = new QLabel(this);
  error_->setObjectName(QStringLiteral("lblPatientError"));
  error_->setWordWrap(true);
  error_->setStyleSheet(QStringLiteral("color: #b00020"));
  error_->hide();
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { Store(); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  identifier_->setFocus();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  // The EHR is the source of its patients: they are read again from it, not changed here.
  const std::optional<std::string> read =
      patient_.id ? patients_.FromEhr(patient_.id) : std::nullopt;
  if (read) {
    for (QLineEdit* edit : {identifier_, first_, middle_, last_, phone_, email_})
      edit->setReadOnly(true);
    birthDate_->setEnabled(false);
    gender_->setEnabled(false);
    auto* source = new QLabel(
        ToQString(WithArguments(texts_.LangText("From the EHR, read %1: change the patient there."),
                                {read->substr(0, 16)})),
        this);
    source->setObjectName(QStringLiteral("lblFromEhr"));
    source->setWordWrap(true);
    layout->addWidget(source);
    // Replaces OK and Cancel. Close has the reject role, so Store cannot be reached for these
    // patients.
    buttons->setStandardButtons(QDialogButtonBox::Close);
    if (ehr) {
      auto* update = buttons->addButton(ToQString(texts_.LangText("&Update from the EHR")),
                                        QDialogButtonBox::ActionRole);
      update->setObjectName(QStringLiteral("btnUpdateFromEhr"));
      // Ends with a code of its own, different from Accepted (1) and Rejected (0), so that the
      // caller does not take it for a stored change.
      connect(update, &QPushButton::clicked, this, [this] { done(kUpdateFromEhr); });
    }
  }
  layout->addWidget(error_);
  layout->addWidget(buttons);
}

// Any code but the first three gives "Unknown", an empty one too; callers that show a missing
// gender as blank test for it first.
const char* PatientEditor::GenderName(const std::string& code) {
  if (code == "female") return USER_TEXT("Female");
  if (code == "male") return USER_TEXT("Male");
  if (code == "other") return USER_TEXT("Other");
  return USER_TEXT("Unknown");
}

// Checks the date, then adds or updates, then closes. Each early return leaves the form open.
void PatientEditor::Store() {
  if (!birthDate_->Check()) {
    birthDate_->setFocus();
    return;
  }
  // Starts from the patient given, so that its id, system and whatever else the form has no field
  // for are kept.
  Patient patient = patient_;
  patient.identifier = identifier_->text().toStdString();
  patient.first = first_->text().toStdString();
  patient.middle = middle_->text().toStdString();
  patient.last = last_->text().toStdString();
  const auto born = birthDate_->Date();
  // No date is stored as an empty text, and "Not given" below likewise as an empty gender.
  patient.birthDate = born ? born->toString(Qt::ISODate).toStdString() : std::string();
  patient.gender = gender_->currentData().toString().toStdString();
  patient.phone = phone_->text().toStdString();
  patient.email = email_->text().toStdString();
  try {
    if (patient.id == 0) {
      patient.id = patients_.Add(patient);
    } else {
      patients_.Update(patient);
    }
  } catch (const PatientError& error) {
    error_->setText(ToQString(error.Said(texts_)));
    error_->show();
    return;
  } catch (const DatabaseError& error) {
    error_->setText(ToQString(error.what()));
    error_->show();
    return;
  }
  // Reads the patient back, so that Stored gives it as the register holds it; what was sent stands
  // in if it is not found.
  patient_ = patients_.ById(patient.id).value_or(patient);
  accept();
}

}  // namespace tessel
