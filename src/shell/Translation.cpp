#include "shell/Translation.h"

#include <exception>

namespace tessel {

std::string UserTexts::LangText(const std::string& text) const {
  std::string translated = translator_.Translate(text);
  return translated.empty() ? text : translated;
}

int UserTexts::Show(const std::string& text, const std::string& caption, BoxIcon icon,
                    BoxButtons buttons) const {
  switch (box_.Show(LangText(text), LangText(caption), icon, buttons)) {
    case BoxAnswer::Yes:
      return kYes;
    case BoxAnswer::No:
      return kNo;
    case BoxAnswer::Cancel:
      return kCancel;
    case BoxAnswer::Ok:
      break;
  }
  return kOk;
}

bool UserTexts::Reported(const std::function<void()>& command) const {
  try {
    command();
    return true;
  } catch (const std::exception& error) {
    box_.Show(error.what(), LangText("Error"), BoxIcon::Error, BoxButtons::Ok);
    return false;
  }
}

int UserTexts::ConfirmBox(const std::string& text) const {
  return Show(text, USER_TEXT("Warning"), BoxIcon::Question, BoxButtons::YesNo);
}

int UserTexts::InfoBox(const std::string& text) const {
  return Show(text, USER_TEXT("Message"), BoxIcon::Information, BoxButtons::Ok);
}

void UserTexts::InfoBox(const std::string& text, const std::string& detail) const {
  box_.ShowWithDetail(LangText(text), LangText(detail), LangText("Message"), BoxIcon::Information,
                      BoxButtons::Ok);
}

int UserTexts::ErrorBox(const std::string& text) const {
  return Show(text, USER_TEXT("Error"), BoxIcon::Error, BoxButtons::Ok);
}

}  // namespace tessel
