#pragma once

#include <string>

namespace tessel {

enum class BoxIcon { None, Information, Warning, Error, Question };
enum class BoxButtons { Ok, YesNo, YesNoCancel };
enum class BoxAnswer { Ok, Yes, No, Cancel };

// A modal message to the user; the core asks through this so that tests can answer.
class MessageBox {
 public:
  virtual ~MessageBox() = default;
  virtual BoxAnswer Show(const std::string& text, const std::string& caption, BoxIcon icon,
                         BoxButtons buttons) = 0;
  // The same with a second paragraph, shown smaller where the box can; else under the text.
  virtual BoxAnswer ShowWithDetail(const std::string& text, const std::string& detail,
                                   const std::string& caption, BoxIcon icon, BoxButtons buttons) {
    return Show(text + "\n\n" + detail, caption, icon, buttons);
  }
};

}  // namespace tessel
