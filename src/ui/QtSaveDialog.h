#pragma once

#include <QFileDialog>
#include <QLabel>
#include <functional>
#include <string>

#include "export/ExportView.h"

namespace tessel {

// The window's save dialog: one dialog for the window's life. It opens in the folder of the last
// file chosen, from one run to the next (the folder is handed to remember), or in the home folder
// when there is none. It asks nothing about existing files and adds no extension: the export does
// both. GUI thread only.
class QtSaveDialog : public SaveDialog {
 public:
  // folder: where the last export went, empty when none did.
  QtSaveDialog(QWidget* parent, const std::string& folder,
               std::function<void(const std::string& folder)> remember);

  std::optional<std::string> Execute(const SaveDialogSetup& setup) override;

 private:
  QFileDialog dialog_;
  QLabel* note_;  // the dialog's
  std::function<void(const std::string&)> remember_;
};

}  // namespace tessel
