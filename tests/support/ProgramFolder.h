#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "shell/AppPaths.h"
#include "store/Schema.h"
#include "store/Sqlite.h"
#include "support/TempDir.h"

namespace tessel::test {

// A program folder of its own for a test: a copy of a staged program (none for an empty path),
// the portable marker, the data folder with its "Data" and "ports" folders, and a new database
// keyed with the default key.
class ProgramFolder {
 public:
  static constexpr char kKey[] = "Rk4Tq8Wz2Pm";

  explicit ProgramFolder(const std::filesystem::path& stagedProgram = {}) {
    if (!stagedProgram.empty()) {
      std::filesystem::copy_file(stagedProgram, dir.Path() / stagedProgram.filename());
    }
    std::ofstream(dir.Path() / kPortableMarker);
    std::filesystem::create_directories(dir.Path() / "VEXADATA" / "Data");
    std::filesystem::create_directories(dir.Path() / "VEXADATA" / "ports");
    Database db(DbPath(), kKey, true);
    CreateSchema(db);
  }

  std::string DbPath() const {
    return (dir.Path() / "VEXADATA" / "Data" / "CHOLdata1.dat").string();
  }

  TempDir dir;
};

}  // namespace tessel::test
