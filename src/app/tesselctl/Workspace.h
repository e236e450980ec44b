#pragma once

#include <optional>
#include <string>

#include "platform/QtTranslator.h"
#include "shell/AppPaths.h"
#include "shell/Settings.h"
#include "shell/Translation.h"
#include "store/DataModule.h"
#include "store/PatientRegister.h"
#include "tesselctl/Console.h"

namespace tessel::ctl {

// What every command works in, as the program does: the program folder's paths and settings,
// the user's language, and the data module. Its messages go to the standard error stream.
class Workspace {
 public:
  // Finds the folders from the program's own place and reads the settings.
  explicit Workspace(const std::string& exeFile);

  // Whether a running program holds the database; then it says so.
  bool HeldByProgram();
  // Opens the debug log and the database; false, the reason said, when it cannot.
  bool Open(TDM::Access access) { return dm.DataModuleCreate(access); }
  // The patient with the clinic's identifier, in the open database; nothing, said, when none has
  // it. Throws DatabaseError.
  std::optional<Patient> PatientByIdentifier(const std::string& identifier);

  ConsoleNotices notices;
  TGlobalOption option;
  const AppPaths paths;
  const QtTranslator translator;
  const UserTexts texts;
  TOperator op;
  TDM dm;
};

}  // namespace tessel::ctl
