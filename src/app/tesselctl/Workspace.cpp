/*
 * Sets up what a tesselctl command works in, and tells the user when the database is held or an
 * identifier is unknown.
 */
#include "tesselctl/Workspace.h"

#include <unistd.h>

#include <QLocale>

#include "shell/LockFile.h"
#include "store/Sqlite.h"

namespace tessel::ctl {

// Members are built in the order the class declares them, whatever the order of this list.
// InitAppPaths is given option and notices, so both must stay declared before paths, and dm after
// all that it is given.
Workspace::Workspace(const std::string& exeFile)
    : paths(InitAppPaths(exeFile, option, notices)),
      translator(paths.ShareDir, QLocale::system()),
      texts(translator),
      dm(paths, texts, notices, option, op) {}

bool Workspace::HeldByProgram() {
  const std::string lock = LockFilePath(paths);
  if (!DatabaseLockExists(lock)) return false;
  // A lock whose holder cannot be told still counts as held, with the general text.
  const auto holder = DatabaseLockHolder(lock);
  // The user's own program is named, with what to do; another user's is not looked into.
  std::string text = "The program is being run by another user, please check it!";
  if (holder && holder->uid == ::getuid()) {
    const std::string process = " (process " + std::to_string(holder->pid) + ")";
    text = holder->program == "tesselctl"
               ? "Another tesselctl" + process + " has the database open: wait until it ends."
               : (holder->program == "TesselHB" ? "TesselHB's window" : "Your " + holder->program) +
                     process +
                     " has the database open: close it first. export, and recover without "
                     "--import, work beside it.";
  }
  Say(text);
  return true;
}

std::optional<Patient> Workspace::PatientByIdentifier(const std::string& identifier) {
  Database& db = dm.Connection();
  // Without a register nobody can have the identifier, so the answer is the same as for an unknown
  // one.
  auto patient =
      HasPatientRegister(db) ? PatientRegister(db).ByIdentifier(identifier) : std::nullopt;
  if (!patient) Say("No patient has the identifier " + identifier + ".");
  return patient;
}

}  // namespace tessel::ctl
