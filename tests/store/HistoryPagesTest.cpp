/*
 * Compares the paged history with a list of the same rows sorted independently in memory. Fill
 * writes the rows and builds that list, then the tests open the history, fetch page after page and
 * read rows by position. An observer adds up the ranges announced, so that a gap or an overlap
 * between pages is noticed.
 */
#include "store/HistoryPages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "store/Schema.h"
#include "store/Sqlite.h"
#include "support/TempDir.h"

namespace tessel {
namespace {

// Keeps a running total of the rows announced. Each new range must start where the last one ended,
// so a page told twice or left out fails at once, and Reset starts the count again from 0.
class AppendCounter : public ResultSetObserver {
 public:
  void RowsAppended(int first, int count) override {
    EXPECT_EQ(first, told) << "each page follows the one before";
    told += count;
  }
  void RowChanged(int) override { ADD_FAILURE() << "the history is read only"; }
  void Reset() override { told = 0; }
  int told = 0;
};

// A history row as the test expects it ordered: newest date-time first, then the higher meter type,
// then the row written last; rows missing either come after all others, written last first.
struct Written {
  std::optional<std::string> dateTime;
  std::optional<int> meterType;
  // Taken from the database after the insert; it decides the order when date-time and meter type
  // are equal.
  std::int64_t rowId;
  std::string meterId;
};

// The first two tests make sure that both rows have a date-time and a meter type before the
// optionals are read. Using greater-than puts the highest first; the date-times share one
// fixed-width form, so comparing them as text orders them by time.
bool NewerFirst(const Written& a, const Written& b) {
  const bool placedA = a.dateTime && a.meterType, placedB = b.dateTime && b.meterType;
  if (placedA != placedB) return placedA;
  if (!placedA) return a.rowId > b.rowId;
  return std::tie(*a.dateTime, *a.meterType, a.rowId) >
         std::tie(*b.dateTime, *b.meterType, b.rowId);
}

class HistoryPagesTest : public ::testing::Test {
 protected:
  HistoryPagesTest() : db((dir.Path() / "CHOLdata1.dat").string(), "key", true) {
    CreateSchema(db);
    // The filter's parameter needs its value before Open; rows of other patients must then stay
    // out of the view.
    history.SetParameter("PatientID", FieldType::Integer, std::int64_t{-1000});
    history.SetObserver(&counter);
  }

  // Thousands of rows in an order unlike the one shown: dates going back and forth, many equal,
  // some rows missing their date-time or meter type, and another patient's rows between them.
  void Fill(int count) {
    // One transaction covers the whole fill, which spares a separate commit for each of thousands
    // of rows.
    Transaction transaction(db);
    Statement insert(db,
                     "INSERT INTO Result_Log_His (fPatientID, fDateTime, fMeterType, fMeterID) "
                     "VALUES (?, ?, ?, ?)");
    for (int i = 0; i < count; ++i) {
      // The month runs 1, 8, 6, 4, 2, 9, 7, 5, 3 and the day 10 to 19, so date-time and meter type
      // repeat together every 90 rows, and the row number has to settle many ties. For i = 8 this
      // gives 2026-03-18 and meter type 2.
      Written row{"2026-0" + std::to_string(1 + (i * 7) % 9) + "-1" + std::to_string(i % 10) +
                      " 08:00:00.000",
                  i % 3, 0, "LP-" + std::to_string(i)};
      if (i % 501 == 7) row.dateTime.reset();
      if (i % 499 == 11) row.meterType.reset();
      const bool otherPatient = i % 97 == 5;
      insert.Reset();
      insert.Bind(1, std::int64_t{otherPatient ? 7 : -1000});
      row.dateTime ? insert.Bind(2, *row.dateTime) : insert.BindNull(2);
      row.meterType ? insert.Bind(3, std::int64_t{*row.meterType}) : insert.BindNull(3);
      insert.Bind(4, row.meterId);
      insert.Step();
      row.rowId = db.LastInsertRowId();
      // Other patients' rows are in the table but not in the expected list, so showing one of them
      // breaks the comparison.
      if (!otherPatient) expected.push_back(row);
    }
    transaction.Commit();
    std::sort(expected.begin(), expected.end(), NewerFirst);
  }

  std::string MeterId(int row) const {
    return AsString(history.Value(row, history.CheckedIndex("fMeterID")));
  }

  test::TempDir dir;
  Database db;
  HistoryPages history{"qryCheckDataEntryHis", ResultLogHisTable(), "FPatientID = :PatientID"};
  AppendCounter counter;
  std::vector<Written> expected;
};

TEST_F(HistoryPagesTest, ShowsNewestFirstAndScrollingReadsEveryRowOnce) {
  Fill(3000);
  history.Open(db);
  EXPECT_EQ(history.ShownCount(), HistoryPages::kPageRows) << "only the first page at opening";
  EXPECT_EQ(counter.told, history.ShownCount());
  while (history.CanFetchMore())
    history.FetchMore();
  ASSERT_EQ(history.ShownCount(), static_cast<int>(expected.size()));
  EXPECT_EQ(counter.told, history.ShownCount());
  history.FetchMore();
  EXPECT_EQ(history.ShownCount(), static_cast<int>(expected.size())) << "nothing after the end";

  // From the end back to the start: pages long dropped from memory are read again by position.
  for (int row = history.ShownCount() - 1; row >= 0; --row) {
    // Stops at the first wrong row, since one shift in the order would otherwise report thousands
    // of failures.
    ASSERT_EQ(MeterId(row), expected[static_cast<std::size_t>(row)].meterId) << "row " << row;
  }
  EXPECT_TRUE(IsNull(history.Value(history.ShownCount(), 0))) << "past the end reads as empty";
}

TEST_F(HistoryPagesTest, AnEmptyHistoryAndAPageExactlyFull) {
  history.Open(db);
  EXPECT_EQ(history.ShownCount(), 0);
  EXPECT_FALSE(history.CanFetchMore());

  // Every 97th row, from i = 5, belongs to another patient, so that many extra rows are written to
  // fill one page exactly. If a page held 200 rows, 203 would be written and 3 of them, 5, 102 and
  // 199, would not count. The assertion below guards this sum.
  Fill(HistoryPages::kPageRows + HistoryPages::kPageRows / 97 + 1);
  ASSERT_EQ(expected.size(), static_cast<std::size_t>(HistoryPages::kPageRows));
  history.Open(db);
  EXPECT_EQ(history.ShownCount(), HistoryPages::kPageRows);
  // With the page exactly full, this call finds no further row; the count must stay and the end
  // must now be known.
  history.FetchMore();
  EXPECT_EQ(history.ShownCount(), HistoryPages::kPageRows);
  EXPECT_FALSE(history.CanFetchMore());
}

TEST_F(HistoryPagesTest, ADatabaseWithoutTheOrderIndexGetsItAtOpening) {
  db.Execute("DROP INDEX Result_Log_His_Newest");
  Fill(10);
  history.Open(db);
  Statement index(db, "SELECT count(*) FROM sqlite_master WHERE name = 'Result_Log_His_Newest'");
  index.Step();
  EXPECT_EQ(index.Integer(0), 1);
  // Of the ten rows, i = 5 has the latest month but belongs to the other patient, so LP-1 of
  // 2026-08-11 comes first.
  EXPECT_EQ(MeterId(0), expected[0].meterId);
}

TEST_F(HistoryPagesTest, ATableWithoutAFieldIsRefusedByName) {
  db.Execute("DROP TABLE Result_Log_His");
  db.Execute("CREATE TABLE Result_Log_His (fID INTEGER, fPatientID INTEGER)");
  try {
    history.Open(db);
    FAIL() << "opened";
  } catch (const DatabaseError& error) {
    EXPECT_TRUE(std::string(error.what()).starts_with("qryCheckDataEntryHis: ")) << error.what();
  }
  // A refused table leaves the history closed and empty, not half open.
  EXPECT_FALSE(history.Active());
  EXPECT_EQ(history.ShownCount(), 0);
}

}  // namespace
}  // namespace tessel
