#include "ui/QtSaveDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QSplitter>
#include <QTreeView>

#include "platform/QtText.h"

namespace tessel {

QtSaveDialog::QtSaveDialog(QWidget* parent, const std::string& folder,
                           std::function<void(const std::string& folder)> remember)
    : dialog_(parent), note_(nullptr), remember_(std::move(remember)) {
  dialog_.setObjectName(QStringLiteral("SaveDialog"));
  dialog_.setAcceptMode(QFileDialog::AcceptSave);
  dialog_.setFileMode(QFileDialog::AnyFile);
  dialog_.setOption(QFileDialog::DontConfirmOverwrite);
  const QString last = FromFileName(folder);
  dialog_.setDirectory(!last.isEmpty() && QDir(last).exists() ? QDir(last) : QDir::home());
  // Room for the places and the file types in longer languages ("Verzeichnis"), which the
  // dialog's own size cuts short.
  dialog_.resize(880, 520);
  if (auto* splitter = dialog_.findChild<QSplitter*>(QStringLiteral("splitter")))
    splitter->setSizes({180, 700});
  if (auto* files = dialog_.findChild<QTreeView*>(QStringLiteral("treeView"))) {
    const int widths[] = {260, 80, 190, 130};  // name, size, type, date modified
    for (int column = 0; column < 4; ++column)
      files->header()->resizeSection(column, widths[column]);
  }
  // What the file will hold, said below the file name and type.
  note_ = new QLabel(&dialog_);
  note_->setObjectName(QStringLiteral("lblSaveNote"));
  note_->setWordWrap(true);
  if (auto* grid = qobject_cast<QGridLayout*>(dialog_.layout()))
    grid->addWidget(note_, grid->rowCount(), 0, 1, grid->columnCount());
}

std::optional<std::string> QtSaveDialog::Execute(const SaveDialogSetup& setup) {
  dialog_.setNameFilter(ToQString(setup.filter) + QStringLiteral(" (") + ToQString(setup.pattern) +
                        QLatin1Char(')'));
  dialog_.setWindowTitle(ToQString(setup.title));
  note_->setText(ToQString(setup.note));
  note_->setVisible(!setup.note.empty());
  dialog_.selectFile(FromFileName(setup.fileName));
  if (dialog_.exec() != QDialog::Accepted || dialog_.selectedFiles().isEmpty()) return std::nullopt;
  const QString chosen = dialog_.selectedFiles().constFirst();
  // A name typed with its folder is where the next dialog starts, as a folder browsed to is.
  const QString folder = QFileInfo(chosen).absolutePath();
  dialog_.setDirectory(folder);
  remember_(ToFileName(folder));
  return ToFileName(chosen);
}

}  // namespace tessel
