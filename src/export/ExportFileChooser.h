#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "export/ExportView.h"
#include "shell/DateTime.h"
#include "shell/UserTextMarks.h"

namespace tessel {

class UserTexts;

// Asks for the file an export is saved as. GUI thread only.
class ExportFileChooser {
  TESSEL_USER_TEXTS(TesselHB)

 public:
  // now gives the local time of the file name offered after the user declined to overwrite.
  ExportFileChooser(SaveDialog& dialog, ExportView& view, const UserTexts& texts,
                    std::function<TDateTime()> now)
      : dialog_(dialog), view_(view), texts_(texts), now_(std::move(now)) {}

  // Shows the dialog so set up. extension (".xlsx") is added to a chosen name without one, and
  // every check applies to the file so named: a file in use is refused ("The selected file is in
  // use!", told to the view), and an existing one is overwritten only after a "Yes" (after a "No"
  // the dialog comes again). Nothing when the user cancels or the file is refused.
  std::optional<std::string> Choose(SaveDialogSetup setup, std::string_view extension) const;

 private:
  SaveDialog& dialog_;
  ExportView& view_;
  const UserTexts& texts_;
  std::function<TDateTime()> now_;
};

}  // namespace tessel
