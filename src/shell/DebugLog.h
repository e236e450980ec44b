#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "shell/DateTime.h"
#include "shell/UserTextMarks.h"

namespace tessel {

class NoticeSink;
class UserTexts;

// The debug log "CHOL.dbg": time-stamped entries appended for the whole run.
class DebugLog {
  TESSEL_USER_TEXTS(TesselHB)

 public:
  // Failures are told to notices, in the words of texts.
  DebugLog(const UserTexts& texts, NoticeSink& notices) : texts_(texts), notices_(notices) {}

  // Opens the file for appending, creating it (and its folder) when missing. On failure tells the
  // error "Can't open the file <path>: <reason>" and returns false.
  bool DebugLogOpen(const std::string& path);
  // Appends "<date and time>:<text>" and the bytes 10, 13, 13, 10 when the log is open; nothing
  // after DebugLogClose. A failed write tells the error "Error in BugMessage: <path>: <reason>"
  // once, and again only after an entry was written (GUI thread only).
  void Write(const std::string& text) { WriteAt(text, Now()); }
  void WriteAt(const std::string& text, TDateTime when);
  void DebugLogClose();
  bool DebugLogOpened() const { return opened_; }
  // The file last opened.
  const std::string& Path() const { return path_; }

 private:
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };

  const UserTexts& texts_;
  NoticeSink& notices_;
  std::unique_ptr<std::FILE, Closer> file_;
  std::string path_;
  bool opened_ = false;
  bool failing_ = false;  // the last entry could not be written
};

// The debug log's place: the "Data" folder of the data folder.
std::string DebugLogPath(const std::string& dataRoot);

}  // namespace tessel
