#pragma once

#include <QDialog>

#include "shell/UserTextMarks.h"

namespace tessel {

class UserTexts;
struct TGlobalOption;

// The About window: logo, the title from the settings, the version, a notice and the maker.
// Made once at start-up; its texts are set then and not changed. GUI thread only.
class TFrmAbout : public QDialog {
  TESSEL_USER_TEXTS(TesselHB)

 public:
  TFrmAbout(const TGlobalOption& option, const UserTexts& texts, QWidget* parent = nullptr);

  // The version as the window shows it: "VERSION:1.0.0(20140107)", "VERSION" translated.
  static std::string VersionText(const UserTexts& texts);
};

}  // namespace tessel
