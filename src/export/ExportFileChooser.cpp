#include "export/ExportFileChooser.h"

#include <filesystem>

#include "export/ExportTexts.h"
#include "shell/FileInUse.h"
#include "shell/MessageBox.h"
#include "shell/Translation.h"

namespace tessel {

std::optional<std::string> ExportFileChooser::Choose(SaveDialogSetup setup,
                                                     std::string_view extension) const {
  while (true) {
    const std::optional<std::string> chosen = dialog_.Execute(setup);
    if (!chosen) return std::nullopt;
    const std::string name = ExportFileName(*chosen, extension);
    if (FileInUse(name)) {
      texts_.InfoBox("The selected file is in use!");
      return std::nullopt;
    }
    std::error_code error;
    if (!std::filesystem::exists(name, error)) return name;
    // The question is not translated.
    switch (texts_.Box().Show(name + " already exists, do you want to overwrite this file?",
                              "Warning", BoxIcon::Question, BoxButtons::YesNoCancel)) {
      case BoxAnswer::Yes:
        return name;
      case BoxAnswer::No:
        setup.fileName = SecondExportName(now_());
        break;
      case BoxAnswer::Cancel:
      case BoxAnswer::Ok:
        return std::nullopt;
    }
  }
}

}  // namespace tessel
