#pragma once

#include <QString>
#include <functional>
#include <string>

#include "shell/UserTextMarks.h"

class QComboBox;
class QHBoxLayout;
class QLabel;
class QWidget;

namespace tessel {

class UserTexts;

// The choice of whose results a page shows, this workstation's or the clinic's, at the start of
// the page's bar, and beside it why the clinic's cannot be read. GUI thread only.
class ClinicChoice {
  TESSEL_USER_TEXTS(TesselHB)

 public:
  // Puts the choice at the start of bar and the failure before its last item, into page; their
  // objects are named "cb" + name + "Source" and "lblClinic" + name. chosen is told each choice,
  // true for the clinic's.
  ClinicChoice(const UserTexts& texts, QWidget& page, QHBoxLayout& bar, const QString& name,
               std::function<void(bool clinic)> chosen);

  bool ShowsClinic() const;
  // Why the clinic's results cannot be read, in libpq's or the server's words; "" when they can.
  // Said only while the clinic's are chosen.
  void ShowFailure(const std::string& reason);

 private:
  const UserTexts& texts_;
  QComboBox* source_;
  QLabel* failure_;
};

}  // namespace tessel
