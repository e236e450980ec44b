/*
 * Finds out why a serial device could not be opened, from file modes, the process's groups and
 * /proc. DiagnosePortFailure picks the checks by cause: a refused permission is traced to a group
 * or an owner, a busy port to the process that has it open. An empty text means that nothing was
 * found.
 */
#include "platform/PortDiagnosis.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "shell/UserName.h"

namespace tessel {

namespace {

namespace fs = std::filesystem;

bool IsProcessId(const std::string& name) {
  return !name.empty() &&
         std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The owner of device when only the owner may read it, else empty.
std::string OwnerOnly(const std::string& device) {
  struct stat status {};
  if (::stat(device.c_str(), &status) != 0 || (status.st_mode & (S_IRGRP | S_IROTH)) != 0)
    return "";
  const passwd* entry = ::getpwuid(status.st_uid);
  return entry ? entry->pw_name : std::to_string(status.st_uid);
}

}  // namespace

std::string ProcessHoldingDevice(const std::string& device) {
  struct stat target {};
  if (::stat(device.c_str(), &target) != 0) return "";
  const std::string self = std::to_string(::getpid());
  std::error_code error;
  for (fs::directory_iterator process("/proc", error), end; !error && process != end;
       process.increment(error)) {
    const std::string pid = process->path().filename().string();
    if (!IsProcessId(pid) || pid == self) continue;
    // Kept apart from error, so that an unreadable fd folder skips one process and does not end
    // the walk.
    std::error_code unreadable;  // processes of other users, or gone meanwhile
    for (fs::directory_iterator fd(process->path() / "fd", unreadable), last;
         !unreadable && fd != last; fd.increment(unreadable)) {
      struct stat opened {};
      // stat follows the fd link to what is open, and device numbers are compared instead of
      // paths, so a holder that used another name for the device is found too.
      if (::stat(fd->path().c_str(), &opened) == 0 && opened.st_rdev == target.st_rdev &&
          S_ISCHR(opened.st_mode) && S_ISCHR(target.st_mode)) {
        std::ifstream comm(process->path() / "comm");
        std::string name;
        std::getline(comm, name);
        return name;
      }
    }
  }
  return "";
}

std::string GroupNotJoined(const std::string& device) {
  struct stat status {};
  if (::stat(device.c_str(), &status) != 0) return "";
  // Joining a group helps only when the group may read the device.
  if (status.st_gid == ::getegid() || (status.st_mode & S_IRGRP) == 0) return "";
  // This call only counts the groups; on failure, -1, the list stays empty and the device's group
  // is reported as not joined.
  const int count = ::getgroups(0, nullptr);
  std::vector<gid_t> groups(static_cast<std::size_t>(std::max(count, 0)));
  if (count > 0 && ::getgroups(count, groups.data()) == count &&
      std::find(groups.begin(), groups.end(), status.st_gid) != groups.end()) {
    return "";
  }
  const group* entry = ::getgrgid(status.st_gid);
  return entry ? entry->gr_name : std::to_string(status.st_gid);
}

PortFailureDetail DiagnosePortFailure(PortFailure cause, const std::string& device) {
  PortFailureDetail detail;
  detail.device = device;
  detail.user = EffectiveUserName();
  if (cause == PortFailure::PermissionDenied) {
    detail.group = GroupNotJoined(device);
    // For a user outside the group, mode 0660 names the group and leaves the owner empty; mode
    // 0600 gives no group, so the owner is named.
    if (detail.group.empty()) detail.owner = OwnerOnly(device);
  }
  if (cause == PortFailure::Busy) detail.holder = ProcessHoldingDevice(device);
  detail.brailleDriver = ::access("/usr/bin/brltty", X_OK) == 0;
  return detail;
}

}  // namespace tessel
