#include "store/PagedRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "store/LocalFile.h"
#include "store/Schema.h"
#include "store/Sqlite.h"
#include "support/TempDir.h"

namespace tessel {
namespace {

class ResetCounter : public ResultSetObserver {
 public:
  explicit ResetCounter(const GridRows& rows) : rows_(rows) {}
  void RowsAppended(int, int) override { ADD_FAILURE() << "every row is counted at opening"; }
  void RowChanged(int) override { ADD_FAILURE() << "the history is read only"; }
  void Reset() override { told = rows_.ShownCount(); }
  int told = 0;

 private:
  const GridRows& rows_;
};

// A history row as the test expects it ordered: newest measurement first, then the row written
// last; rows without a measurement date come after all others, written last first.
struct Written {
  std::optional<std::string> date;
  std::int64_t rowId;
  std::string meterId;
};

bool NewerFirst(const Written& a, const Written& b) {
  if (a.date.has_value() != b.date.has_value()) return a.date.has_value();
  if (!a.date) return a.rowId > b.rowId;
  return std::tie(*a.date, a.rowId) > std::tie(*b.date, b.rowId);
}

class PagedRowsTest : public ::testing::Test {
 protected:
  PagedRowsTest() : db((dir.Path() / "CHOLdata1.dat").string(), "key", true) {
    CreateSchema(db);
    history.SetParameter("PatientID", FieldType::Integer, std::int64_t{-1000});
    history.SetObserver(&counter);
  }

  // Rows in an order unlike the one shown: measurement dates going back and forth, runs of equal
  // ones longer than a page, transfer times that disagree with them, some rows without a date,
  // and another patient's rows between them.
  void Fill(int count) {
    Transaction transaction(db);
    Statement insert(db,
                     "INSERT INTO Result_Log_His (fPatientID, fDate, fDateTime, fMeterID) "
                     "VALUES (?, ?, ?, ?)");
    for (int i = 0; i < count; ++i) {
      Written row{i % 5 == 0 ? "2026-02-01 08:00:00.000"
                             : "2026-0" + std::to_string(1 + (i * 7) % 9) + "-1" +
                                   std::to_string(i % 10) + " 08:00:00.000",
                  0, "LP-" + std::to_string(i)};
      if (i % 501 == 7) row.date.reset();
      const bool otherPatient = i % 97 == 5;
      insert.Reset();
      insert.Bind(1, std::int64_t{otherPatient ? 7 : -1000});
      row.date ? insert.Bind(2, *row.date) : insert.BindNull(2);
      insert.Bind(3, "2027-01-0" + std::to_string(1 + i % 9) + " 00:00:00.000");
      insert.Bind(4, row.meterId);
      insert.Step();
      row.rowId = db.LastInsertRowId();
      if (!otherPatient) expected.push_back(row);
    }
    transaction.Commit();
    std::sort(expected.begin(), expected.end(), NewerFirst);
  }

  std::string MeterId(int row) const {
    return AsString(history.Value(row, history.CheckedIndex("fMeterID")));
  }

  TDateTime Day(int year, int month, int day) { return *TryEncodeDate(year, month, day); }

  test::TempDir dir;
  Database db;
  PagedRows history{"qryCheckDataEntryHis", ResultLogHisTable(), "FPatientID = :PatientID",
                    PageOrder::NewestMeasuredFirst};
  ResetCounter counter{history};
  std::vector<Written> expected;
};

TEST_F(PagedRowsTest, CountsEveryRowAtOpeningAndReadsAnyOfThemNewestMeasurementFirst) {
  Fill(3000);
  history.Open(db);
  ASSERT_EQ(history.ShownCount(), static_cast<int>(expected.size()));
  EXPECT_EQ(counter.told, history.ShownCount()) << "the grid learns the count at once";

  // Jumps first, as a dragged scroll bar asks, then every row from the end back to the start:
  // pages dropped from memory are read again where they begin.
  for (const int row : {2900, 0, 1500, 2000, 257, 255, 256}) {
    ASSERT_EQ(MeterId(row), expected[static_cast<std::size_t>(row)].meterId) << "row " << row;
  }
  for (int row = history.ShownCount() - 1; row >= 0; --row) {
    ASSERT_EQ(MeterId(row), expected[static_cast<std::size_t>(row)].meterId) << "row " << row;
  }
  EXPECT_TRUE(IsNull(history.Value(history.ShownCount(), 0))) << "past the end reads as empty";
}

// The same rows in the order written, as an export of the result table reads them.
TEST_F(PagedRowsTest, ReadsTheRowsAsWrittenAPageAtATime) {
  Fill(3000);
  PagedRows written{"qryWritten", ResultLogHisTable(), "FPatientID = :PatientID",
                    PageOrder::AsWritten};
  written.SetParameter("PatientID", FieldType::Integer, std::int64_t{-1000});
  written.Open(db);
  std::sort(expected.begin(), expected.end(),
            [](const Written& a, const Written& b) { return a.rowId < b.rowId; });
  ASSERT_EQ(written.ShownCount(), static_cast<int>(expected.size()));
  const int meterId = written.CheckedIndex("fMeterID");
  for (const int row : {2900, 0, 1500, 257, 255, 256}) {
    ASSERT_EQ(AsString(written.Value(row, meterId)),
              expected[static_cast<std::size_t>(row)].meterId)
        << "row " << row;
  }
  for (int row = 0; row < written.ShownCount(); ++row) {
    ASSERT_EQ(AsString(written.Value(row, meterId)),
              expected[static_cast<std::size_t>(row)].meterId)
        << "row " << row;
  }
}

// An export's walk: every row once, in the grid's order, with what the grid shows of it; rows gone
// since the count read as empty, as in the grid.
TEST_F(PagedRowsTest, AWalkVisitsEveryRowInTheGridsOrderWithItsCalculatedTexts) {
  Fill(1000);
  for (const PageOrder order : {PageOrder::NewestMeasuredFirst, PageOrder::AsWritten}) {
    PagedRows rows{"qryWalked", ResultLogHisTable(), "FPatientID = :PatientID", order};
    rows.SetParameter("PatientID", FieldType::Integer, std::int64_t{-1000});
    const auto meterField = static_cast<std::size_t>(rows.CheckedIndex("fMeterID"));
    rows.Layout().SetCalculatedFields(
        {{"fShown", FieldType::Text, 30}},
        [meterField](const std::vector<FieldValue>& stored, std::vector<FieldValue>& calculated) {
          calculated[0] = "shown " + AsString(stored[meterField]);
        });
    rows.Layout().SetBlankDisplayFields({"fDate"});
    rows.Open(db);
    std::vector<Written> inOrder = expected;
    if (order == PageOrder::AsWritten) {
      std::sort(inOrder.begin(), inOrder.end(),
                [](const Written& a, const Written& b) { return a.rowId < b.rowId; });
    }
    // The last two rows in the order go after the count, until the next order's walk.
    Transaction undone(db);
    const std::int64_t gone[] = {inOrder.end()[-1].rowId, inOrder.end()[-2].rowId};
    for (const std::int64_t rowId : gone)
      db.Execute("DELETE FROM Result_Log_His WHERE rowid = " + std::to_string(rowId));

    const int meterId = rows.CheckedIndex("fMeterID");
    const std::vector<int> fields = {meterId, rows.CheckedIndex("fShown"),
                                     rows.CheckedIndex("fDate")};
    std::vector<std::string> texts(fields.size());
    int visited = 0;
    rows.Walk([&](int row) {
      ASSERT_EQ(row, visited++);
      const auto at = static_cast<std::size_t>(row);
      rows.DisplayTexts(row, fields, texts);
      if (row >= rows.ShownCount() - 2) {
        EXPECT_EQ(texts, std::vector<std::string>(3)) << "row " << row;
        EXPECT_TRUE(IsNull(rows.Value(row, meterId)));
        return;
      }
      const std::string shown = "shown " + inOrder[at].meterId;
      ASSERT_EQ(texts, (std::vector<std::string>{inOrder[at].meterId, shown, ""})) << "row " << row;
      EXPECT_EQ(rows.DisplayText(row, fields[1]), shown);
      EXPECT_EQ(AsString(rows.Value(row, meterId)), inOrder[at].meterId);
      // Another row is still read as the grid reads it.
      if (row == 300) {
        EXPECT_EQ(AsString(rows.Value(5, meterId)), inOrder[5].meterId);
      }
    });
    EXPECT_EQ(visited, rows.ShownCount());
  }
}

TEST_F(PagedRowsTest, GoesToTheNewestRowMeasuredBeforeADay) {
  Fill(3000);
  history.Open(db);
  const auto firstBefore = [&](const std::string& bound) {
    const auto at = std::find_if(expected.begin(), expected.end(),
                                 [&](const Written& row) { return row.date && *row.date < bound; });
    return at == expected.end() || !at->date ? static_cast<int>(expected.size())
                                             : static_cast<int>(at - expected.begin());
  };
  const struct {
    TDateTime moment;
    std::string bound;
  } cases[] = {
      {Day(2026, 2, 2), "2026-02-02"},  // below the long run of equal dates
      {Day(2026, 2, 1), "2026-02-01"},  // the run itself is not before its own day
      {Day(2026, 5, 16), "2026-05-16"},
      {Day(2030, 1, 1), "2030"},        // before every dated row: the first
      {Day(2026, 1, 1), "2026-01-01"},  // none: the end
  };
  for (const auto& c : cases) {
    EXPECT_EQ(history.FirstRowBefore(c.moment), firstBefore(c.bound)) << c.bound;
  }
  EXPECT_EQ(history.FirstRowBefore(Day(2030, 1, 1)), 0);
  EXPECT_EQ(history.FirstRowBefore(Day(2026, 1, 1)), history.ShownCount());
}

TEST_F(PagedRowsTest, AnEmptyHistoryAndAPageExactlyFull) {
  history.Open(db);
  EXPECT_EQ(history.ShownCount(), 0);
  EXPECT_EQ(history.FirstRowBefore(Day(2030, 1, 1)), 0);

  Fill(PagedRows::kPageRows + PagedRows::kPageRows / 97 + 1);
  ASSERT_EQ(expected.size(), static_cast<std::size_t>(PagedRows::kPageRows));
  history.Open(db);
  EXPECT_EQ(history.ShownCount(), PagedRows::kPageRows);
  EXPECT_EQ(MeterId(PagedRows::kPageRows - 1), expected.back().meterId);
  EXPECT_TRUE(IsNull(history.Value(PagedRows::kPageRows, 0)));
}

TEST_F(PagedRowsTest, ADatabaseWithTheFormerOrderIndexGetsTheNewOneWhenItIsUpgraded) {
  // As a file made before the shapes were numbered holds it.
  db.Execute("PRAGMA user_version = 0");
  db.Execute("DROP INDEX Result_Log_His_Measured");
  db.Execute(
      "CREATE INDEX Result_Log_His_Newest ON Result_Log_His (fPatientID, fDateTime, fMeterType)");
  Fill(10);
  UpgradeLocalFile(db);
  history.Open(db);
  Statement index(db,
                  "SELECT group_concat(name) FROM (SELECT name FROM sqlite_master WHERE name "
                  "LIKE 'Result_Log_His_%' ORDER BY name)");
  index.Step();
  EXPECT_EQ(index.Text(0), "Result_Log_His_Measured,Result_Log_His_Meter_Time,Result_Log_His_fID");
  EXPECT_EQ(MeterId(0), expected[0].meterId);
}

TEST_F(PagedRowsTest, ATableWithoutAFieldIsRefusedByName) {
  db.Execute("DROP TABLE Result_Log_His");
  db.Execute("CREATE TABLE Result_Log_His (fID INTEGER, fPatientID INTEGER)");
  try {
    history.Open(db);
    FAIL() << "opened";
  } catch (const DatabaseError& error) {
    EXPECT_TRUE(std::string(error.what()).starts_with("qryCheckDataEntryHis: ")) << error.what();
  }
  EXPECT_FALSE(history.Active());
  EXPECT_EQ(history.ShownCount(), 0);
}

}  // namespace
}  // namespace tessel
