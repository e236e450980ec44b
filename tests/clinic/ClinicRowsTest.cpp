#include "clinic/ClinicRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "clinic/ClinicSchema.h"
#include "clinic/Postgres.h"
#include "clinic/ThrowawayStore.h"

namespace tessel {
namespace {

// A row of the store as the clinic's history orders it.
struct Stored {
  std::optional<std::string> date;
  std::string workstation;
  int id;
};

// Newest measured first, undated last, then by workstation and number, the last first.
bool ComesFirst(const Stored& a, const Stored& b) {
  if (a.date != b.date) {
    if (!a.date || !b.date) return a.date.has_value();
    return *a.date > *b.date;
  }
  return std::tie(a.workstation, a.id) > std::tie(b.workstation, b.id);
}

class ClinicRowsTest : public ::testing::Test {
 protected:
  ClinicRowsTest() : owner(store.Conninfo("postgres")), reader(store.Conninfo("postgres")) {
    SetUpClinicSchema(owner);
  }

  // Rows of two workstations over a few days, many on one date, so that pages end inside a run of
  // equal dates and among the undated rows.
  void StoreRows(int from, int to) {
    for (int id = from; id <= to; ++id) {
      Stored row{id % 37 == 0 ? std::nullopt
                              : std::optional("2026-01-0" + std::to_string(id % 9 + 1) + " 0" +
                                              std::to_string(id % 3 + 7) + ":00:00.000"),
                 id % 2 ? "desk_b" : "desk_a", id};
      owner.Execute(
          "INSERT INTO clinic_results (workstation, local_file, local_id, fdate, fmeterid, "
          "fchol_v) VALUES ($1, 'f', $2, $3, $4, '5.17')",
          {row.workstation, std::to_string(id), row.date, "LP-" + std::to_string(id)});
      rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end(), ComesFirst);
  }
  std::string Workstation(ClinicRows& clinic, int row) {
    return AsString(clinic.Value(row, clinic.CheckedIndex("Workstation")));
  }
  int Id(ClinicRows& clinic, int row) {
    return static_cast<int>(AsInteger(clinic.Value(row, clinic.CheckedIndex("fID"))));
  }

  test::ThrowawayStore store;
  PgConnection owner;
  PgConnection reader;
  std::vector<Stored> rows;  // in the order expected
};

TEST_F(ClinicRowsTest, EveryRowIsReadOnceInOrderWhereverReadingBegins) {
  StoreRows(1, 700);
  ClinicRows clinic;
  clinic.Open(reader);
  ASSERT_EQ(clinic.ShownCount(), 700);
  // A jump first, then the pages that follow it and those before it.
  for (const int row : {530, 531, 699, 0, 255, 256, 257, 511, 512}) {
    EXPECT_EQ(Id(clinic, row), rows[static_cast<std::size_t>(row)].id) << "row " << row;
  }
  for (int row = 0; row < clinic.ShownCount(); ++row) {
    const Stored& expected = rows[static_cast<std::size_t>(row)];
    ASSERT_EQ(Id(clinic, row), expected.id) << "row " << row;
    ASSERT_EQ(Workstation(clinic, row), expected.workstation) << "row " << row;
  }
  EXPECT_EQ(AsFloat(clinic.Value(0, clinic.CheckedIndex("fCHOL_v"))), 5.17)
      << "a number as the local file reads it";
  TDateTime measured = 0;
  ASSERT_TRUE(DbTextToDateTime(*rows[0].date, measured));
  EXPECT_EQ(AsFloat(clinic.Value(0, clinic.CheckedIndex("fDate"))), measured);
  EXPECT_TRUE(IsNull(clinic.Value(699, clinic.CheckedIndex("fDate")))) << "undated last";
}

TEST_F(ClinicRowsTest, RowsArrivingMeanwhileWaitForTheNextOpening) {
  StoreRows(1, 300);
  ClinicRows clinic;
  clinic.Open(reader);
  const std::vector<Stored> before = rows;
  StoreRows(301, 400);  // newer and older dates alike, between the pages still to be read
  ASSERT_EQ(clinic.ShownCount(), 300);
  for (int row = 0; row < 300; ++row)
    ASSERT_EQ(Id(clinic, row), before[static_cast<std::size_t>(row)].id) << "row " << row;
  clinic.Open(reader);
  EXPECT_EQ(clinic.ShownCount(), 400);
  EXPECT_EQ(Id(clinic, 399), rows[399].id);
}

TEST_F(ClinicRowsTest, AStoreOfAnotherVersionIsRefused) {
  owner.Execute("UPDATE clinic_schema SET version = version + 1");
  ClinicRows clinic;
  try {
    clinic.Open(reader);
    ADD_FAILURE() << "opened";
  } catch (const ClinicError& error) {
    EXPECT_EQ(error.GetCause(), ClinicError::Cause::Refused);
    EXPECT_NE(std::string(error.what()).find("newer than this program's"), std::string::npos)
        << error.what();
  }
  EXPECT_FALSE(clinic.Active());
  EXPECT_EQ(reader.Execute("SELECT 1").Text(0, 0), "1") << "the connection is left usable";
}

}  // namespace
}  // namespace tessel
