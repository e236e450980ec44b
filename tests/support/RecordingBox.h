#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/MessageBox.h"

namespace tessel::test {

// Records every message box and answers with a scripted answer.
class RecordingBox : public MessageBox {
 public:
  struct Shown {
    std::string text, caption;
    BoxIcon icon;
    BoxButtons buttons;
    std::string detail;
  };

  BoxAnswer Show(const std::string& text, const std::string& caption, BoxIcon icon,
                 BoxButtons buttons) override {
    return ShowWithDetail(text, {}, caption, icon, buttons);
  }
  BoxAnswer ShowWithDetail(const std::string& text, const std::string& detail,
                           const std::string& caption, BoxIcon icon, BoxButtons buttons) override {
    shown.push_back({text, caption, icon, buttons, detail});
    // What the user's event loop may do while the box is open.
    if (whileShown) whileShown();
    return buttons == BoxButtons::Ok ? BoxAnswer::Ok : answer;
  }

  BoxAnswer answer = BoxAnswer::Yes;
  std::function<void()> whileShown;
  std::vector<Shown> shown;
};

}  // namespace tessel::test
