#pragma once

#include <functional>
#include <string>

#include "shell/MessageBox.h"
#include "shell/UserTextMarks.h"

namespace tessel {

// Looks up the current language's text for an English text; empty when there is none.
class Translator {
 public:
  virtual ~Translator() = default;
  virtual std::string Translate(const std::string& english) const = 0;
};

// The user's words: texts translated through the current language, and the message boxes built on
// them. The English text is the key; a text without translation is shown as it is.
class UserTexts {
  TESSEL_USER_TEXTS(TesselHB)

 public:
  // Button numbers the boxes return.
  static constexpr int kOk = 1;
  static constexpr int kCancel = 2;
  static constexpr int kYes = 6;
  static constexpr int kNo = 7;

  UserTexts(const Translator& translator, MessageBox& box) : translator_(translator), box_(box) {}

  std::string LangText(const std::string& text) const;
  int ConfirmBox(const std::string& text) const;  // Yes and No, caption "Warning"
  int InfoBox(const std::string& text) const;     // OK, caption "Message"
  // With a second paragraph under the text, translated too.
  void InfoBox(const std::string& text, const std::string& detail) const;
  int ErrorBox(const std::string& text) const;  // OK, caption "Error"
  MessageBox& Box() const { return box_; }
  // Runs command; an exception it throws is shown in its own words in an "Error" box, as a
  // standard error report. Returns false then.
  bool Reported(const std::function<void()>& command) const;

 private:
  int Show(const std::string& text, const std::string& caption, BoxIcon icon,
           BoxButtons buttons) const;

  const Translator& translator_;
  MessageBox& box_;
};

}  // namespace tessel
