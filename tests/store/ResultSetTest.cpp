/*
 * Checks a result set on a real database: what its observer hears, when calculated fields are
 * computed, how sorting and date parameters work, and what a failed opening leaves behind. The
 * fixture turns each observer call into a text and gives every calculation a running number, so
 * the tests can compare whole sequences. Rows come in either through the set's own Append and Post
 * or by SQL behind its back, which shows up at the next reading.
 */
#include "store/ResultSet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/Schema.h"
#include "store/Sqlite.h"
#include "support/TempDir.h"

namespace tessel {
namespace {

// What a grid bound to the result set hears.
class RecordingObserver : public ResultSetObserver {
 public:
  void RowsAppended(int first, int count) override {
    heard.push_back("appended " + std::to_string(first) + "+" + std::to_string(count));
  }
  void RowChanged(int row) override { heard.push_back("changed " + std::to_string(row)); }
  void Reset() override { heard.push_back("reset"); }
  std::vector<std::string> heard;
};

class ResultSetTest : public ::testing::Test {
 protected:
  ResultSetTest() : db((dir.Path() / "CHOLdata1.dat").string(), "key", true) {
    CreateSchema(db);
    // The field's value is the number of the calculation that made it, so a needless one shows
    // both in the row and in the total.
    results.SetCalculatedFields(
        {{"fCount", FieldType::Integer}},
        [this](const std::vector<FieldValue>&, std::vector<FieldValue>& out) {
          out[0] = std::int64_t{++calculations};
        });
    results.SetObserver(&observer);
  }

  // Three values are set but Post is called once, which lets a test tell calculation per row from
  // calculation per value.
  void AppendRow(const std::string& meter) {
    results.Append();
    results.SetValue("fMeterID", meter);
    results.SetValue("fCHOL_v", 5.17);
    results.SetValue("fDate", *TryEncodeDate(2026, 3, 5));
    results.Post();
  }

  test::TempDir dir;
  Database db;
  // AND binds tighter than OR, so UseDateRange = 0 lets every row through, even one whose date is
  // NULL, since NULL OR true is true.
  ResultSet results{"qryCheckDataEntry", ResultLogTable(),
                    "Select * from Result_Log Where (FDate >= :StartDate) AND (FDate <= :EndDate) "
                    "OR (:UseDateRange = 0)"};
  RecordingObserver observer;
  int calculations = 0;
};

TEST_F(ResultSetTest, ObserverHearsEveryChangeOnceAndRowsAreCalculatedOnce) {
  results.SetParameter("UseDateRange", FieldType::Integer, std::int64_t{0});
  results.Open(db);
  AppendRow("a");
  EXPECT_EQ(calculations, 1) << "computed when posted, not after each value";
  EXPECT_EQ(results.Value(0, "fCount"), FieldValue(std::int64_t{1}));

  results.DisableControls();
  AppendRow("b");
  // A cancelled row must leave no trace: no notice, no calculation and no number used up.
  results.Append();
  results.SetValue("fMeterID", std::string("cancelled"));
  results.Cancel();
  AppendRow("c");
  results.UpdateBatch();
  EXPECT_EQ(observer.heard, (std::vector<std::string>{"reset", "appended 0+1"}))
      << "nothing while the controls are disabled";
  results.EnableControls();
  // Row 0 was already announced, so what happened to it comes as a change; b and c, rows 1 and 2,
  // come as one append.
  EXPECT_EQ(observer.heard,
            (std::vector<std::string>{"reset", "appended 0+1", "changed 0", "appended 1+2"}))
      << "what was missed, at once";

  // Three posts made three calculations, and reading three rows again makes three more, hence 6
  // below.
  results.Requery();
  EXPECT_EQ(observer.heard.back(), "reset");
  EXPECT_EQ(results.RecordCount(), 3);
  EXPECT_EQ(calculations, 6) << "once more for each row read";
  // AppendRow sets no fID; the numbers are given on storing, without a gap for the cancelled row.
  const std::vector<FieldValue> ids = {results.Value(0, "fID"), results.Value(1, "fID"),
                                       results.Value(2, "fID")};
  EXPECT_EQ(ids, (std::vector<FieldValue>{std::int64_t{1}, std::int64_t{2}, std::int64_t{3}}));
  EXPECT_EQ(results.Value(1, "fMeterID"), FieldValue(std::string("b")));
  EXPECT_EQ(results.Value(1, "fCHOL_v"), FieldValue(5.17));
  EXPECT_EQ(results.Value(1, "fDate"), FieldValue(*TryEncodeDate(2026, 3, 5)));
  EXPECT_TRUE(IsNull(results.Value(1, "fComment")));
}

TEST_F(ResultSetTest, SortingOrdersTheSnapshotNowAndAtEveryOpening) {
  db.Execute("INSERT INTO Result_Log (fID, fMeterID) VALUES (5, 'five'), (2, 'two'), (9, 'nine')");
  results.SetParameter("UseDateRange", FieldType::Integer, std::int64_t{0});
  results.Open(db);
  results.Sort("FID");
  // Reads through the set rather than by SQL, so it shows the order of the snapshot itself.
  const auto meters = [&] {
    std::vector<FieldValue> values;
    for (int row = 0; row < results.RecordCount(); ++row)
      values.push_back(results.Value(row, "fMeterID"));
    return values;
  };
  EXPECT_EQ(meters(), (std::vector<FieldValue>{std::string("two"), std::string("five"),
                                               std::string("nine")}));
  // Written past the result set, so only Requery can bring it in; Sort is not called again, yet
  // the new row must come first.
  db.Execute("INSERT INTO Result_Log (fID, fMeterID) VALUES (1, 'one')");
  results.Requery();
  EXPECT_EQ(meters().front(), FieldValue(std::string("one")));
}

TEST_F(ResultSetTest, DateParametersSelectByTheStoredDates) {
  // The rows sit on the edges: one second before the start, exactly at the start, exactly at the
  // end, and after it.
  db.Execute(
      "INSERT INTO Result_Log (fMeterID, fDate) VALUES ('before', '2026-03-04 23:59:59.000'), "
      "('first day', '2026-03-05 00:00:00.000'), ('last day', '2026-03-06 12:00:00.000'), "
      "('after', '2026-03-07 00:00:00.000')");
  results.SetParameter("StartDate", FieldType::DateTime, *TryEncodeDate(2026, 3, 5));
  // A TDateTime counts in days, so 0.5 is noon, the very time of the last day's row.
  results.SetParameter("EndDate", FieldType::DateTime, *TryEncodeDate(2026, 3, 6) + 0.5);
  results.SetParameter("UseDateRange", FieldType::Integer, std::int64_t{1});
  results.Open(db);
  ASSERT_EQ(results.RecordCount(), 2) << "both ends included";
  EXPECT_EQ(results.Value(0, "fMeterID"), FieldValue(std::string("first day")));
  EXPECT_EQ(results.Value(1, "fMeterID"), FieldValue(std::string("last day")));
}

TEST_F(ResultSetTest, AFailedOpeningNamesTheQueryAndLeavesTheSetClosed) {
  // Renaming makes the query fail while keeping the table, so it can be put back below.
  db.Execute("ALTER TABLE Result_Log RENAME TO Elsewhere");
  try {
    results.Open(db);
    FAIL() << "opened";
  } catch (const DatabaseError& error) {
    EXPECT_EQ(std::string(error.what()), "qryCheckDataEntry: no such table: Result_Log");
  }
  EXPECT_FALSE(results.Active());
  db.Execute("ALTER TABLE Elsewhere RENAME TO Result_Log");
  results.SetParameter("UseDateRange", FieldType::Integer, std::int64_t{0});
  // No database is passed here, so the failed Open must have kept the one it was given.
  results.Open();
  EXPECT_TRUE(results.Active()) << "opened again on the database it knows";
}

}  // namespace
}  // namespace tessel
