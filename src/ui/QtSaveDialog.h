#pragma once

#include <QFileDialog>

#include "export/ExcelExport.h"

namespace tessel {

// The window's save dialog: one dialog for the window's life, so it opens in the folder of the
// last export. It asks nothing about existing files and adds no extension: the export does both.
// GUI thread only.
class QtSaveDialog : public SaveDialog {
 public:
  explicit QtSaveDialog(QWidget* parent);

  std::optional<std::string> Execute(const SaveDialogSetup& setup) override;

 private:
  QFileDialog dialog_;
};

}  // namespace tessel
