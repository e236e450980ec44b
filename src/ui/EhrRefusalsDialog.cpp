/*
 * Shows refused messages in a table and passes the selected one's number to the caller's
 * functions. Reload() fills the table from read_, storing the number in each cell, and Chosen()
 * gets it back from the selection, with 0 for none. Both buttons depend on that 0, so no message
 * may be numbered 0. The constructor ends with Reload(), which needs the table, label and buttons
 * to exist.
 */
#include "ui/EhrRefusalsDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/QtText.h"
#include "shell/Translation.h"

namespace tessel {

EhrRefusalsDialog::EhrRefusalsDialog(const UserTexts& texts,
                                     std::function<std::vector<EhrRefusal>()> read,
                                     std::function<void(std::int64_t)> sendAgain,
                                     std::function<void(std::int64_t)> setAside, QWidget* parent)
    : QDialog(parent), texts_(texts), read_(std::move(read)) {
  setObjectName(QStringLiteral("FrmEhrRefusals"));
  setWindowTitle(ToQString(texts.LangText("Refused by the EHR")));
  auto* layout = new QVBoxLayout(this);
  list_ = new QTableWidget(0, 4, this);
  list_->setObjectName(QStringLiteral("lstRefused"));
  list_->setHorizontalHeaderLabels(
      {ToQString(texts.LangText("Message")), ToQString(texts.LangText("Result")),
       ToQString(texts.LangText("Patient")), ToQString(texts.LangText("The EHR's words"))});
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->verticalHeader()->hide();
  list_->horizontalHeader()->setStretchLastSection(true);
  list_->setAccessibleName(windowTitle());
  layout->addWidget(list_);
  said_ = new QLabel(this);
  said_->setObjectName(QStringLiteral("lblRefusalsSaid"));
  said_->setWordWrap(true);
  layout->addWidget(said_);
  auto* buttons = new QDialogButtonBox(this);
  again_ =
      buttons->addButton(ToQString(texts.LangText("Send again")), QDialogButtonBox::ActionRole);
  again_->setObjectName(QStringLiteral("btnSendAgain"));
  aside_ = buttons->addButton(ToQString(texts.LangText("Set aside for good")),
                              QDialogButtonBox::ActionRole);
  aside_->setObjectName(QStringLiteral("btnSetAside"));
  buttons->addButton(QDialogButtonBox::Close);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // The function is captured by copy because the constructor's parameter is gone by the time of a
  // click. The row stays listed after sending, until a later Reload() no longer finds it.
  connect(again_, &QPushButton::clicked, this, [this, sendAgain] {
    const std::int64_t chosen = Chosen();
    if (chosen == 0) return;
    sendAgain(chosen);
    said_->setText(ToQString(
        WithArguments(texts_.LangText("The message %1 is sent again; the EHR's answer shows here."),
                      {std::to_string(chosen)})));
  });
  connect(aside_, &QPushButton::clicked, this, [this, setAside] {
    // Read before the list is refilled: afterwards the selection may stand on another message, and
    // the sentence below would name the wrong number.
    const std::int64_t chosen = Chosen();
    if (chosen == 0) return;
    setAside(chosen);
    Reload();
    // Set after Reload(), which writes its own sentence when the last message has gone and would
    // replace this one.
    said_->setText(ToQString(WithArguments(
        texts_.LangText("The message %1 is set aside for good; the audit keeps who did it."),
        {std::to_string(chosen)})));
  });
  connect(list_, &QTableWidget::itemSelectionChanged, this, [this] {
    again_->setEnabled(Chosen() != 0);
    aside_->setEnabled(Chosen() != 0);
  });
  resize(760, 320);
  Reload();
}

void EhrRefusalsDialog::Reload() {
  // Read before the table is touched, so if read_ throws, the old rows stay as they were.
  const std::vector<EhrRefusal> refused = read_();
  // Rows are cut or added at the end and the rest are overwritten in place, so a selection belongs
  // to a position. With 11, 12 and 13 listed and 11 set aside from row 0, that row now holds 12
  // and is still selected.
  list_->setRowCount(static_cast<int>(refused.size()));
  for (int row = 0; row < static_cast<int>(refused.size()); ++row) {
    const EhrRefusal& refusal = refused[static_cast<std::size_t>(row)];
    const QString cells[] = {QString::number(refusal.seq), QString::number(refusal.row),
                             ToQString(refusal.patient), ToQString(refusal.reason)};
    for (int column = 0; column < 4; ++column) {
      auto* item = new QTableWidgetItem(cells[column]);
      // Every column carries the number, so Chosen() can take whichever selected cell comes first.
      item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(refusal.seq));
      item->setToolTip(cells[column]);
      list_->setItem(row, column, item);
    }
  }
  list_->resizeColumnsToContents();
  // With messages left, the label is not touched, so the sentence about the last action outlives a
  // reload.
  if (refused.empty()) said_->setText(ToQString(texts_.LangText("The EHR has refused nothing.")));
  if (!refused.empty() && list_->selectedItems().isEmpty()) list_->selectRow(0);
  // Set here as well as in the selection handler, because a list that starts empty changes no
  // selection and would leave the buttons enabled.
  again_->setEnabled(Chosen() != 0);
  aside_->setEnabled(Chosen() != 0);
}

std::int64_t EhrRefusalsDialog::Chosen() const {
  const QList<QTableWidgetItem*> chosen = list_->selectedItems();
  return chosen.isEmpty() ? 0 : chosen.front()->data(Qt::UserRole).toLongLong();
}

}  // namespace tessel
