#pragma once

// What the fuzz targets share: a stop on a broken invariant, and one encrypted result table for
// a whole run.

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "store/DisplayTexts.h"
#include "store/ResultSet.h"
#include "store/Schema.h"
#include "store/Sqlite.h"

namespace tessel::fuzz {

inline void Require(bool condition) {
  if (!condition) std::abort();
}

// One encrypted database for the whole run, with the result query and its display texts; the
// target empties it after each input.
struct Store {
  Store()
      : folder(MakeFolder()),
        db((folder / "CHOLdata1.dat").string(), "fuzz", true),
        results("qryCheckDataEntry", ResultLogTable(), "Select * from Result_Log"),
        display(results.Layout()) {
    CreateSchema(db);
    results.SetCalculatedFields(DisplayFields(), [this](const std::vector<FieldValue>& stored,
                                                        std::vector<FieldValue>& out) {
      display.Compute(stored, out, '.');
    });
    results.Open(db);
  }
  ~Store() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  static std::filesystem::path MakeFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tessel-fuzz-XXXXXX").string();
    Require(::mkdtemp(pattern.data()) != nullptr);
    return pattern;
  }

  void Empty() {
    db.Execute("DELETE FROM Result_Log");
    results.Requery();
  }

  std::filesystem::path folder;
  Database db;
  ResultSet results;
  ResultDisplay display;
};

}  // namespace tessel::fuzz
