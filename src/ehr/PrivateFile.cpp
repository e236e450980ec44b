/*
 * Reads secrets kept in files, checking the mode bits before a byte is taken; each refusal leaves
 * as an EhrError with the cause Refused. ReadPrivateFile runs CheckPrivateFile first, then reads
 * the whole file as bytes and drops its closing line ends.
 */
#include "ehr/PrivateFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "ehr/EhrError.h"

namespace tessel {

void CheckPrivateFile(const std::string& path, const std::string& what) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    throw EhrError(EhrError::Cause::Refused,
                   "The " + what + " " + path + " cannot be read: " + std::strerror(errno) + ".");
  }
  // A single group or other bit is enough to refuse, write and execute included: 0640 and 0711
  // fail, 0600 and 0400 pass.
  if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    throw EhrError(EhrError::Cause::Refused, "The " + what + " " + path +
                                                 " may be read by other users, so it is not "
                                                 "used: chmod 600 " +
                                                 path);
  }
}

std::string ReadPrivateFile(const std::string& path, const std::string& what) {
  CheckPrivateFile(path, what);
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  if (!file && !file.eof()) {
    throw EhrError(EhrError::Cause::Refused,
                   "The " + what + " " + path + " cannot be read: " + std::strerror(errno) + ".");
  }
  std::string read = text.str();
  // Strips a run of line ends, not just one: "abc\r\n\n" gives "abc". Blanks before them stay, and
  // a file of line ends alone counts as empty.
  while (!read.empty() && (read.back() == '\n' || read.back() == '\r'))
    read.pop_back();
  if (read.empty())
    throw EhrError(EhrError::Cause::Refused, "The " + what + " " + path + " is empty.");
  return read;
}

}  // namespace tessel
