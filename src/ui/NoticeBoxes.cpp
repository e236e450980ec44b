/*
 * Holds notices and follow-up actions in two queues and empties both in one loop, started by a
 * timer of zero length or by a direct call to ShowTold. scheduled_ keeps a second timer from being
 * queued, and draining_ keeps the loop from being entered twice. Confirm and Ask pass by the
 * queues and open their box at once.
 */
#include "ui/NoticeBoxes.h"

#include <QTimer>
#include <utility>

#include "shell/AppPaths.h"
#include "shell/Translation.h"

namespace tessel {

void NoticeBoxes::Tell(Notice notice) {
  told_.push_back(std::move(notice));
  ScheduleDrain();
}

void NoticeBoxes::WhenShown(std::function<void()> then) {
  then_.push_back(std::move(then));
  ScheduleDrain();
}

void NoticeBoxes::ScheduleDrain() {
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
  while (!told_.empty() || !then_.empty()) {
    // Notices go first, so an action runs only when no notice is left. It is taken off its queue
    // before it runs, because it may queue more of either kind, which this same loop then handles.
    if (told_.empty()) {
      const std::function<void()> then = std::move(then_.front());
      then_.pop_front();
      then();
      continue;
    }
    const Notice notice = std::move(told_.front());
    told_.pop_front();
    std::string caption = kApplicationTitle;
    BoxIcon icon = BoxIcon::None;
    switch (notice.kind) {
      case Notice::Kind::Message:
        caption = texts_.LangText("Message");
        icon = BoxIcon::Information;
        break;
      case Notice::Kind::Warning:
        caption = texts_.LangText("Warning");
        icon = BoxIcon::Warning;
        break;
      case Notice::Kind::Error:
        caption = texts_.LangText("Error");
        icon = BoxIcon::Error;
        break;
      case Notice::Kind::Meter:
        break;
    }
    box_.ShowWithDetail(notice.text, notice.detail, caption, icon, BoxButtons::Ok);
  }
  draining_ = false;
}

bool NoticeBoxes::Confirm(const std::string& question) {
  // An answer other than Yes counts as a refusal.
  return box_.Show(question, texts_.LangText("Warning"), BoxIcon::Question, BoxButtons::YesNo) ==
         BoxAnswer::Yes;
}

BoxAnswer NoticeBoxes::Ask(const std::string& question) {
  return box_.Show(question, texts_.LangText("Warning"), BoxIcon::Question,
                   BoxButtons::YesNoCancel);
}

}  // namespace tessel
