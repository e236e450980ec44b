#pragma once

#include <string>

namespace tessel {

// A new file beside a path, named ".<name>.tesselhb-<pid>-XXXXXX" with a unique suffix and created
// 0600, so that nobody else can read what is written on its way. It is removed when the object
// goes, unless Keep was called. Making one first removes the temporaries beside the same path that
// processes no longer running left behind.
class TemporaryFile {
 public:
  // Throws std::system_error (the reason, and the path it stands beside).
  explicit TemporaryFile(const std::string& beside);
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const std::string& Path() const { return path_; }
  // The open file; -1 once closed.
  int Fd() const { return fd_; }
  // Throws std::system_error when the close reports a failed write.
  void Close();
  // The file was handed over (renamed into place): it is not removed.
  void Keep() { kept_ = true; }

 private:
  std::string path_;
  int fd_ = -1;
  bool kept_ = false;
};

// The folder for temporary files: $TMPDIR when it names one, else /tmp.
std::string TemporaryFolder();

// An open file without a name in TemporaryFolder(), readable by its owner only, gone with its
// last descriptor: for spooling what is too large to hold. The caller owns the descriptor.
// Throws std::system_error naming the folder.
int AnonymousFile();

}  // namespace tessel
