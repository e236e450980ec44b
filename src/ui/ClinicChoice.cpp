/*
 * Builds the label, source box and failure label into a page's bar and reports each switch of the
 * box through a callback. Index 1 of the box stands for the clinic everywhere here, so the two
 * addItem calls must keep their order. A failure is worded only while that index is current.
 */
#include "ui/ClinicChoice.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

#include "platform/QtText.h"
#include "shell/Translation.h"

namespace tessel {

ClinicChoice::ClinicChoice(const UserTexts& texts, QWidget& page, QHBoxLayout& bar,
                           const QString& name, std::function<void(bool clinic)> chosen)
    : texts_(texts), source_(new QComboBox(&page)), failure_(new QLabel(&page)) {
  auto* label = new QLabel(ToQString(texts_.LangText("&Show:")), &page);
  source_->setObjectName(QStringLiteral("cb") + name + QStringLiteral("Source"));
  source_->addItem(ToQString(texts_.LangText("This workstation")));
  source_->addItem(ToQString(texts_.LangText("The clinic (every workstation)")));
  label->setBuddy(source_);
  failure_->setObjectName(QStringLiteral("lblClinic") + name);
  failure_->setContentsMargins(12, 0, 0, 0);
  bar.insertWidget(0, label);
  bar.insertWidget(1, source_);
  bar.insertSpacing(2, 18);
  // Must follow the three inserts above, since count() includes them: a bar that began with two
  // items now has five, and index 4 puts the failure before the last one.
  bar.insertWidget(bar.count() - 1, failure_);
  QObject::connect(source_, &QComboBox::currentIndexChanged, &page,
                   [this, chosen = std::move(chosen)](int index) {
                     // Cleared before the callback runs, so a failure the callback reports is not
                     // wiped.
                     if (index != 1) ShowFailure({});
                     chosen(index == 1);
                   });
}

bool ClinicChoice::ShowsClinic() const {
  return source_->currentIndex() == 1;
}

void ClinicChoice::ShowFailure(const std::string& reason) {
  const QString text = reason.empty() || !ShowsClinic()
                           ? QString()
                           : ToQString(texts_.LangText("The clinic's rows cannot be read now."));
  failure_->setText(text);
  failure_->setAccessibleName(text);
  failure_->setToolTip(ToQString(reason));
}

}  // namespace tessel
