/*
 * Fills a combo box with "Every patient" followed by the patients given, and reports what the user
 * picks. The patient's number is stored with each entry, while offered_ keeps the whole records in
 * the same order, so SetPatients must replace both together.
 */
#include "ui/PatientChoice.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

#include "platform/QtText.h"
#include "shell/Translation.h"

namespace tessel {

PatientChoice::PatientChoice(const UserTexts& texts, QWidget& page, QHBoxLayout& bar, int at,
                             const QString& name,
                             std::function<void(std::optional<std::int64_t> patient)> chosen)
    : texts_(texts),
      label_(new QLabel(ToQString(texts.LangText("&Patient:")), &page)),
      patients_(new QComboBox(&page)) {
  patients_->setObjectName(QStringLiteral("cb") + name + QStringLiteral("Patient"));
  patients_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  label_->setBuddy(patients_);
  // The spacing takes a place in the bar too: with at 4, the label comes to 5 and the combo box to
  // 6.
  bar.insertSpacing(at, 12);
  bar.insertWidget(at + 1, label_);
  bar.insertWidget(at + 2, patients_);
  QObject::connect(patients_, &QComboBox::activated, &page,
                   [this, chosen = std::move(chosen)] { chosen(Chosen()); });
  SetPatients({});
}

void PatientChoice::SetPatients(const std::vector<Patient>& patients) {
  // Read before the list is cleared. If that patient is no longer offered, the choice falls back
  // to "Every patient" without a call to chosen, so the caller must ask Chosen again.
  const std::optional<std::int64_t> was = Chosen();
  const QSignalBlocker quiet(patients_);
  patients_->clear();
  offered_ = patients;
  patients_->addItem(ToQString(texts_.LangText("Every patient")));
  for (const Patient& patient : patients) {
    patients_->addItem(ToQString(patient.NameAndIdentifier()),
                       QVariant::fromValue<qlonglong>(patient.id));
    if (was == patient.id) patients_->setCurrentIndex(patients_->count() - 1);
  }
  label_->setVisible(!patients.empty());
  patients_->setVisible(!patients.empty());
}

std::optional<std::int64_t> PatientChoice::Chosen() const {
  const QVariant id = patients_->currentData();
  // "Every patient" was added without a number, so its data is invalid.
  if (!id.isValid()) return std::nullopt;
  return id.toLongLong();
}

std::optional<Patient> PatientChoice::ChosenPatient() const {
  // Entry 0 is "Every patient": entry 3 is offered_[2], and entry 0 gives -1, no patient.
  const int at = patients_->currentIndex() - 1;
  if (at < 0 || at >= static_cast<int>(offered_.size())) return std::nullopt;
  return offered_[static_cast<std::size_t>(at)];
}

}  // namespace tessel
