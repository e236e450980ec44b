#include "ui/NoticeBoxes.h"

#include <QTimer>
#include <utility>

#include "shell/AppPaths.h"
#include "shell/Translation.h"

namespace tessel {

void NoticeBoxes::Tell(Notice notice) {
  told_.push_back(std::move(notice));
  if (draining_ || scheduled_) return;
  scheduled_ = true;
  QTimer::singleShot(0, &context_, [this] {
    scheduled_ = false;
    ShowTold();
  });
}

void NoticeBoxes::ShowTold() {
  // A box's own event loop may come here again: the open drain shows what is told meanwhile.
  if (draining_) return;
  draining_ = true;
  while (!told_.empty()) {
    const Notice notice = std::move(told_.front());
    told_.pop_front();
    switch (notice.kind) {
      case Notice::Kind::Message:
        box_.ShowWithDetail(notice.text, notice.detail, texts_.LangText("Message"),
                            BoxIcon::Information, BoxButtons::Ok);
        break;
      case Notice::Kind::Warning:
        box_.ShowWithDetail(notice.text, notice.detail, texts_.LangText("Warning"),
                            BoxIcon::Warning, BoxButtons::Ok);
        break;
      case Notice::Kind::Error:
        box_.ShowWithDetail(notice.text, notice.detail, texts_.LangText("Error"), BoxIcon::Error,
                            BoxButtons::Ok);
        break;
      case Notice::Kind::Meter:
        box_.ShowWithDetail(notice.text, notice.detail, kApplicationTitle, BoxIcon::None,
                            BoxButtons::Ok);
        break;
    }
  }
  draining_ = false;
}

bool NoticeBoxes::Confirm(const std::string& question) {
  return box_.Show(question, texts_.LangText("Warning"), BoxIcon::Question, BoxButtons::YesNo) ==
         BoxAnswer::Yes;
}

BoxAnswer NoticeBoxes::Ask(const std::string& question) {
  return box_.Show(question, texts_.LangText("Warning"), BoxIcon::Question,
                   BoxButtons::YesNoCancel);
}

}  // namespace tessel
