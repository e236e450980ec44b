/*
 * Asks for a file name until one can be used or the user gives up. The extension is added before
 * the checks, so both the in-use test and the overwrite question concern the file really written.
 */
#include "export/ExportFileChooser.h"

#include <filesystem>

#include "export/ExportTexts.h"
#include "shell/FileInUse.h"
#include "shell/Translation.h"

namespace tessel {

std::optional<std::string> ExportFileChooser::Choose(SaveDialogSetup setup,
                                                     std::string_view extension) const {
  while (true) {
    const std::optional<std::string> chosen = dialog_.Execute(setup);
    if (!chosen) return std::nullopt;
    const std::string name = ExportFileName(*chosen, extension);
    if (FileInUse(name)) {
      view_.Tell(Notice::Message(texts_.LangText("The selected file is in use!")));
      return std::nullopt;
    }
    std::error_code error;
    if (!std::filesystem::exists(name, error)) return name;
    // The question is not translated.
    switch (view_.AskOverwrite(name + " already exists, do you want to overwrite this file?")) {
      case ExportView::Overwrite::Yes:
        return name;
      case ExportView::Overwrite::No:
        // Only the offered name changes; the next turn shows the dialog again and checks its
        // answer from the start.
        setup.fileName = SecondExportName(now_());
        break;
      case ExportView::Overwrite::Cancel:
        return std::nullopt;
    }
  }
}

}  // namespace tessel
