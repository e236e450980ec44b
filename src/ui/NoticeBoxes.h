#pragma once

#include <QObject>
#include <deque>
#include <functional>
#include <string>

#include "shell/Notice.h"
#include "shell/UserTextMarks.h"
#include "ui/MessageBox.h"

namespace tessel {

class UserTexts;

// The window's message boxes. The core's notices are shown once the command that told them has
// returned, from the event loop, one box at a time and in the order told: a notice told while a
// box is open waits for it. No command of the core ever runs inside a box it opened. GUI thread
// only.
class NoticeBoxes : public NoticeSink {
  TESSEL_USER_TEXTS(TesselHB)

 public:
  NoticeBoxes(MessageBox& box, const UserTexts& texts) : box_(box), texts_(texts) {}

  void Tell(Notice notice) override;
  // Shows at once every notice not yet shown, and runs what waits for them: at the program's
  // start, which may end before the event loop runs.
  void ShowTold();
  // A question of the window's own, answered Yes or No under "Warning"; true for Yes. question is
  // in the user's language.
  bool Confirm(const std::string& question);
  // The same answered Yes, No or Cancel; closing the box cancels.
  BoxAnswer Ask(const std::string& question);
  // Runs then from the event loop once every notice told before it was shown: a question that
  // follows from them is asked after them. What then tells is shown once it returns.
  void WhenShown(std::function<void()> then);
  // Runs command; an exception it throws is told as an error. Returns false then.
  bool Reported(const std::function<void()>& command) { return tessel::Reported(*this, command); }

 private:
  void ScheduleDrain();

  MessageBox& box_;
  const UserTexts& texts_;
  std::deque<Notice> told_;
  std::deque<std::function<void()>> then_;
  bool draining_ = false;   // the boxes are being shown
  bool scheduled_ = false;  // a drain is on its way
  QObject context_;         // the queued drain goes with the boxes
};

}  // namespace tessel
