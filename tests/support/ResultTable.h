#pragma once

#include <string>
#include <string_view>

#include "download/RecordImport.h"
#include "store/DisplayTexts.h"
#include "store/ResultSet.h"
#include "store/Schema.h"
#include "store/Sqlite.h"
#include "support/TempDir.h"
#include "support/Transfer.h"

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

  // Cuts, parses and imports a transfer as the meter sent it, as a download does.
  void Import(std::string_view transfer) {
    TMeterRecordQuery records;
    ParseTransfer(transfer, records);
    ImportCounters counters;
    ImportRecords(records, {results, counters, [](const std::string&) {}});
  }

  TempDir dir;
  Database db;
  ResultSet results;
  ResultDisplay display;
};

}  // namespace tessel::test
