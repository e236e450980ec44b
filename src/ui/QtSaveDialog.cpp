#include "ui/QtSaveDialog.h"

#include <QDir>

namespace tessel {

QtSaveDialog::QtSaveDialog(QWidget* parent) : dialog_(parent) {
  dialog_.setObjectName(QStringLiteral("SaveDialog"));
  dialog_.setAcceptMode(QFileDialog::AcceptSave);
  dialog_.setFileMode(QFileDialog::AnyFile);
  dialog_.setOption(QFileDialog::DontConfirmOverwrite);
  dialog_.setDirectory(QDir::home());
}

std::optional<std::string> QtSaveDialog::Execute(const SaveDialogSetup& setup) {
  dialog_.setNameFilter(QString::fromLocal8Bit(setup.filter) + QStringLiteral(" (") +
                        QString::fromLocal8Bit(setup.pattern) + QLatin1Char(')'));
  dialog_.setWindowTitle(QString::fromLocal8Bit(setup.title));
  dialog_.selectFile(QString::fromLocal8Bit(setup.fileName));
  if (dialog_.exec() != QDialog::Accepted || dialog_.selectedFiles().isEmpty()) return std::nullopt;
  return dialog_.selectedFiles().constFirst().toLocal8Bit().toStdString();
}

}  // namespace tessel
