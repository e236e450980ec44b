#pragma once

#include "ui/MessageBox.h"

namespace tessel {

// Message boxes as modal QMessageBox dialogs owned by the application.
class QtMessageBox : public MessageBox {
 public:
  BoxAnswer Show(const std::string& text, const std::string& caption, BoxIcon icon,
                 BoxButtons buttons) override;
  BoxAnswer ShowWithDetail(const std::string& text, const std::string& detail,
                           const std::string& caption, BoxIcon icon, BoxButtons buttons) override;
};

}  // namespace tessel
