#pragma once

#include <optional>
#include <string>

#include "shell/Notice.h"

namespace tessel {

// What the save dialog is set to before it is shown.
struct SaveDialogSetup {
  std::string filter;   // the single entry's text
  std::string pattern;  // the files it lists, such as "*.xlsx"
  std::string title;
  std::string fileName;
  std::string note = {};  // said in the dialog, in the user's language; "" for none
};

// The window's save dialog. GUI thread only.
class SaveDialog {
 public:
  virtual ~SaveDialog() = default;
  // Shows the dialog; the chosen name exactly as the dialog returns it, or nothing when the user
  // cancels.
  virtual std::optional<std::string> Execute(const SaveDialogSetup& setup) = 0;
};

// What an export shows in the window, its notices among them. GUI thread only.
class ExportView : public NoticeSink {
 public:
  enum class Overwrite { Yes, No, Cancel };

  // Whether the existing file named in question is to be replaced; No asks for another name.
  virtual Overwrite AskOverwrite(const std::string& question) = 0;
  // The wait cursor while the workbook is made.
  virtual void ShowBusy(bool busy) = 0;
  // The grid's current row is the row the walk over the rows stopped at: the last one, or the
  // one that could not be written. Told once, at the end of the walk.
  virtual void ShowCurrentRow(int row) = 0;

  // The wait cursor for as long as it lives.
  class Busy {
   public:
    explicit Busy(ExportView& view) : view_(view) { view_.ShowBusy(true); }
    ~Busy() { view_.ShowBusy(false); }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

   private:
    ExportView& view_;
  };
};

}  // namespace tessel
