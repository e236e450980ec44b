#pragma once

#include <string>

#include "store/DisplayTexts.h"
#include "store/ResultSet.h"
#include "store/Schema.h"
#include "store/Sqlite.h"
#include "support/TempDir.h"

namespace tessel::test {

// The result table in a real encrypted database, read by a result set with its display texts
// (decimal point ".") and the blank display of four value fields.
struct ResultTable {
  ResultTable()
      : db((dir.Path() / "CHOLdata1.dat").string(), "key", true),
        results("qryCheckDataEntry", ResultLogTable(), "Select * from Result_Log"),
        display(results.Layout()) {
    CreateSchema(db);
    results.SetCalculatedFields(DisplayFields(), [this](const std::vector<FieldValue>& stored,
                                                        std::vector<FieldValue>& texts) {
      display.Compute(stored, texts, '.');
    });
    results.SetBlankDisplayFields({"fHDL_v", "fTRIG_v", "fCHOL_HDL_v", "fLDL_v"});
    results.Open(db);
  }

  TempDir dir;
  Database db;
  ResultSet results;
  ResultDisplay display;
};

}  // namespace tessel::test
