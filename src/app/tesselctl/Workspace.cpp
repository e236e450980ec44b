#include "tesselctl/Workspace.h"

#include <QLocale>

#include "shell/LockFile.h"

namespace tessel::ctl {

Workspace::Workspace(const std::string& exeFile)
    : paths(InitAppPaths(exeFile, option, box)),
      translator(paths.ShareDir, QLocale::system()),
      texts(translator, box),
      dm(paths, texts, option, op) {}

bool Workspace::HeldByProgram() {
  if (!DatabaseLockExists(LockFilePath(paths))) return false;
  box.Show("The program is being run by another user, please check it!", "warning", BoxIcon::Error,
           BoxButtons::Ok);
  return true;
}

}  // namespace tessel::ctl
