/*
 * Checks how one meter's stored results become points in time order, gathered from the result
 * table and its history. A helper writes the rows by plain SQL, so each test decides what the
 * tables hold before MeterTrends reads them. The first test is one long sequence: a patient is
 * assigned midway and both tables are emptied at the end, so its steps cannot be reordered. The
 * second checks that an upgrade restores an index.
 */
#include "store/MeterTrend.h"

#include <gtest/gtest.h>

#include "store/LocalFile.h"
#include "store/PatientAssignments.h"
#include "store/PatientRegister.h"
#include "store/Schema.h"
#include "store/Sqlite.h"
#include "support/TempDir.h"

namespace tessel {
namespace {

struct Row {
  const char* table;
  const char* meter;
  const char* date;  // nullptr: none
  const char *cholLine, *cholUnit, *cholFlag;
  double chol;
  const char *trigLine, *trigUnit, *trigFlag;
  double trig;
};

class MeterTrendTest : public ::testing::Test {
 protected:
  MeterTrendTest() : db((dir.Path() / "CHOLdata1.dat").string(), "key", true) { CreateSchema(db); }

  void Insert(const Row& row) {
    Statement insert(db, std::string("INSERT INTO ") + row.table +
                             " (fID, fPatientID, fMeterID, fDate, fCHOL_s, fCHOL_Unit, fCHOL_Flag, "
                             "fCHOL_v, fTRIG_s, fTRIG_Unit, fTRIG_Flag, fTRIG_v) VALUES "
                             "(:ID, -1000, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // Counting up before the bind numbers the rows 1, 2, 3 across both tables, so a row's place in
    // a test's list, counted from one, is its fID. SQLite gives :ID parameter 1 and the question
    // marks 2 to 11.
    insert.Bind(1, std::int64_t{++id});
    insert.Bind(2, std::string_view(row.meter));
    if (row.date) {
      insert.Bind(3, std::string_view(row.date));
    } else {
      insert.BindNull(3);
    }
    // CHOL takes parameters 4 to 6 for its texts and 7 for its number, TRIG 8 to 10 and 11.
    int at = 4;
    for (const char* text : {row.cholLine, row.cholUnit, row.cholFlag})
      insert.Bind(at++, std::string_view(text));
    insert.Bind(at++, row.chol);
    for (const char* text : {row.trigLine, row.trigUnit, row.trigFlag})
      insert.Bind(at++, std::string_view(text));
    insert.Bind(at++, row.trig);
    insert.Step();
  }

  // Declared before db: members are built in this order and destroyed in reverse, so the folder is
  // there when the database opens and outlives it.
  test::TempDir dir;
  Database db;
  std::int64_t id = 0;
};

TEST_F(MeterTrendTest, OneMetersResultsInTimeOrderWithUnitsAndFlagsAsReceived) {
  const Row rows[] = {
      {"Result_Log_His", " LP-1", "2026-11-20 08:05:00.000", "CHOL: 187 mg/dL", " mg/dL", "", 187,
       "TRIG: >500 mg/dL", " mg/dL", ">", 500},
      {"Result_Log_His", " LP-2", "2026-11-19 08:00:00.000", "CHOL: 200 mg/dL", " mg/dL", "", 200,
       "TRIG: 90 mg/dL", " mg/dL", "", 90},
      {"Result_Log", " LP-1", "2026-11-21 09:40:00.000", "CHOL: 4.82 mmol/L", " mmol/L", "", 4.82,
       "TRIG: NA", "", "NA", 0},
      {"Result_Log_His", " LP-1", "2026-11-18 07:00:00.000", "CHOL: <2.59 mmol/L", " mmol/L", "<",
       2.59, "", "", "", 0},
      {"Result_Log", " LP-1", "2026-11-20 08:05:00.000", "CHOL: 190 mg/dL", " mg/dL", "", 190,
       "TRIG: 1.2 mmol/L!!", " mmol/L!!", "", 1.2},
      {"Result_Log", " LP-1", nullptr, "CHOL: 150 mg/dL", " mg/dL", "", 150, "", "", "", 0},
  };
  for (const Row& row : rows)
    Insert(row);
  MeterTrends trends(db);
  const MeterTrend trend = trends.Read(" LP-1");
  EXPECT_FALSE(trend.bounded);

  // Six rows less the other meter's and the undated one leave four. They were inserted as 20, 21,
  // 18 and 20 November and must come back as 18, 20, 20 and 21.
  const auto& chol = trend.points[0];
  ASSERT_EQ(chol.size(), 4u) << "a row without a date cannot be placed";
  EXPECT_EQ(chol[0].received, "CHOL: <2.59 mmol/L");
  EXPECT_EQ(chol[0].flag, "<");
  EXPECT_EQ(chol[0].unit, "mmol/L");
  EXPECT_EQ(chol[1].value, 187) << "equal times: the history's row first";
  EXPECT_EQ(chol[2].value, 190);
  EXPECT_EQ(chol[1].when, chol[2].when);
  EXPECT_EQ(chol[3].value, 4.82);
  EXPECT_LT(chol[0].when, chol[1].when);
  EXPECT_LT(chol[2].when, chol[3].when);

  const auto& trig = trend.points[2];
  ASSERT_EQ(trig.size(), 2u) << "NA and an absent line give no point";
  EXPECT_EQ(trig[0].flag, ">");
  EXPECT_EQ(trig[0].value, 500);
  EXPECT_EQ(trig[1].unit, "mmol/L") << "what a meter adds after the unit is not the unit";
  EXPECT_TRUE(trend.points[1].empty());

  // Narrowed to a patient, the meter's results that are hers only.
  Patient anna;
  anna.identifier = "MRN-1", anna.last = "Schmidt", anna.birthDate = "1970-03-05";
  anna.gender = "female";
  const std::int64_t id = PatientRegister(db).Add(anna);
  // Numbers 1 and 5 are the rows with 187 and 190, one in each table.
  PatientAssignments(db, {"nurse", "desk"}).Assign({1, 5}, id);
  std::vector<double> hers;
  const MeterTrend narrowed = trends.Read(" LP-1", id);
  for (const auto& point : narrowed.points[0])
    hers.push_back(point.value);
  EXPECT_EQ(hers, (std::vector<double>{187, 190}));
  EXPECT_TRUE(trends.Read(" LP-2", id).points[0].empty());
  EXPECT_EQ(trends.Meters(id), std::vector<std::string>{" LP-1"}) << "the meters that served her";

  EXPECT_EQ(trends.Meters(), (std::vector<std::string>{" LP-1", " LP-2"}));
  EXPECT_EQ(trends.NewestMeter(), " LP-1") << "the result table's last row";
  // The history answers only once the result table is empty, so the tables are cleared in this
  // order.
  db.Execute("DELETE FROM Result_Log");
  EXPECT_EQ(trends.NewestMeter(), " LP-1") << "then the history's last stored";
  db.Execute("DELETE FROM Result_Log_His");
  EXPECT_EQ(trends.NewestMeter(), std::nullopt);
  EXPECT_TRUE(trends.Meters().empty());
}

TEST_F(MeterTrendTest, AnOldDatabaseGetsTheMeterIndexWhenItIsUpgraded) {
  db.Execute("PRAGMA user_version = 0");
  // If it stayed, the index made with the schema would satisfy the check below even if the upgrade
  // did nothing.
  db.Execute("DROP INDEX Result_Log_His_Meter_Time");
  UpgradeLocalFile(db);
  Statement plan(db,
                 "EXPLAIN QUERY PLAN SELECT fDate FROM Result_Log_His WHERE fMeterID = 'x' "
                 "ORDER BY fDate");
  std::string steps;
  // Column 3 of SQLite's query plan is the readable detail, which names the index a step uses.
  while (plan.Step())
    steps += plan.Text(3) + "\n";
  EXPECT_NE(steps.find("Result_Log_His_Meter_Time"), std::string::npos) << steps;
}

}  // namespace
}  // namespace tessel
