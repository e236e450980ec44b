/*
 * Checks that the result grid, the label parser, the stored tables, the display texts and the
 * trend bands agree with one table of analytes. The first test pins the finished grid column by
 * column, the second adds an analyte to a copy of the table and looks for its columns, and the
 * last walks the real table and asks each consumer about each row. A row changed without its
 * counterparts should fail here, with the analyte's name in the trace.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "meter/RecordText.h"
#include "shell/Analytes.h"
#include "shell/TrendBands.h"
#include "store/DisplayTexts.h"
#include "store/ResultColumns.h"
#include "store/Schema.h"
#include "support/Scripted.h"

namespace tessel {
namespace {

// The parts of a grid column that the tests compare. The defaulted comparison lets whole grids be
// checked in one expectation.
struct Shown {
  std::string field, title;
  int width;
  bool visible;
  bool operator==(const Shown&) const = default;
};

std::vector<Shown> Grid(std::span<const Analyte> analytes) {
  // The translator has no entries, so the titles come out as the program's own texts.
  test::MapTranslator translator;
  const UserTexts texts{translator};
  std::vector<Shown> shown;
  for (const GridColumn& column : ResultColumns::Make(texts, analytes))
    shown.push_back({column.field, column.title, column.width, column.visible});
  return shown;
}

bool Declares(const TableDef& table, const std::string& field) {
  return std::ranges::any_of(table.fields, [&](const FieldDef& f) { return f.name == field; });
}

TEST(AnalyteTables, TheGridIsAsDesigned) {
  // The order is part of the expectation. An analyte with a unit takes two neighbouring columns,
  // the value and then its hidden unit; CHD has no unit column and stands last, after the comment.
  EXPECT_EQ(Grid(kAnalytes), (std::vector<Shown>{{"fMeterID", "ID", 70, true},
                                                 {"fDate_cal", "Date", 140, true},
                                                 {"fTime_String", "Time", 80, true},
                                                 {"fDateTime", "", 0, false},
                                                 {"fChol_cal", "CHOL", 120, true},
                                                 {"fCHOL_Unit", "", 55, false},
                                                 {"fHdl_cal", "HDL", 120, true},
                                                 {"fHDL_Unit", "", 54, false},
                                                 {"fTrig_Cal", "TRIG", 120, true},
                                                 {"fTRIG_Unit", "", 61, false},
                                                 {"fLdl_Cal", "LDL", 120, true},
                                                 {"fLDL_Unit", "", 49, false},
                                                 {"fCholDivHdl", "CHOL/HDL", 120, true},
                                                 {"fCHOL_HDL_Unit", "", 47, false},
                                                 {"fComment", "Comment|Numbers", 222, false},
                                                 {"fCHD_s", "CHD", 79, true}}));
}

TEST(AnalyteTables, AnAddedAnalyteIsOneRow) {
  // Works on a copy, so the shared table stays as it is for the other tests.
  std::vector<Analyte> analytes(kAnalytes.begin(), kAnalytes.end());
  analytes.push_back({.name = "GLU",
                      .label = "GLU:",
                      .kind = AnalyteKind::Concentration,
                      .columns = "fGLU",
                      .displayField = "fGlu_cal",
                      .displayLength = 15,
                      .grid = {.position = 4, .width = 100, .unitWidth = 50}});
  // Between LDL and CHOL/HDL, which moves one place to the right.
  analytes[3].grid.position = 5;
  // Rows are not stored in grid order, so two later positions must be raised by hand to make room.
  // With GLU at 4, CHOL/HDL takes 5 and CHD takes 6.
  analytes[5].grid.position = 6;
  std::vector<std::string> titles;
  for (const Analyte* analyte : GridOrder(analytes))
    titles.emplace_back(analyte->name);
  EXPECT_EQ(titles,
            (std::vector<std::string>{"CHOL", "HDL", "TRIG", "LDL", "GLU", "CHOL/HDL", "CHD"}));
  const auto grid = Grid(analytes);
  const auto glu = std::ranges::find(grid, std::string("fGlu_cal"), &Shown::field);
  // Stops the test here if the column is missing, since the lines below read it and the two after
  // it.
  ASSERT_NE(glu, grid.end());
  EXPECT_EQ(*glu, (Shown{"fGlu_cal", "GLU", 100, true}));
  // The unit column follows its value directly, takes its width from unitWidth and is hidden with
  // an empty title.
  EXPECT_EQ(glu[1], (Shown{"fGLU_Unit", "", 50, false}));
  EXPECT_EQ(glu[2].field, "fCholDivHdl");
}

// The parser, the stored columns, the display texts and the trends' bands all come from the
// table: a typo in any of them would part it from the others.
TEST(AnalyteTables, EveryTableFollowsTheDescriptor) {
  const auto& display = DisplayFields();
  for (std::size_t a = 0; a < kAnalyteCount; ++a) {
    const Analyte& analyte = kAnalytes[a];
    SCOPED_TRACE(std::string(analyte.name));
    // The parser counts labels from 1, so the row at index 0 must give 1. The value and unit after
    // the label must not disturb the match.
    EXPECT_EQ(LabelIndex(std::string(analyte.label) + " 5.2 mmol/L"), static_cast<int>(a) + 1);
    // The log and its history table must both declare the columns, or a result could not be stored
    // alike in each.
    for (const TableDef* table : {&ResultLogTable(), &ResultLogHisTable()}) {
      for (const char* suffix : {"_s", "_v"})
        EXPECT_TRUE(Declares(*table, Column(analyte, suffix))) << table->name << suffix;
      for (const char* suffix : {"_Unit", "_Flag"}) {
        // Compares two truths instead of expecting true: an analyte without a display text must
        // not have unit and flag columns either.
        EXPECT_EQ(Declares(*table, Column(analyte, suffix)), HasDisplay(analyte))
            << table->name << suffix;
      }
    }
    const auto shown =
        std::ranges::find(display, std::string(analyte.displayField), &FieldDef::name);
    // Again checked in both directions, so a display field for an analyte that should have none
    // fails too.
    EXPECT_EQ(shown != display.end(), HasDisplay(analyte));
    if (shown != display.end()) {
      EXPECT_EQ(shown->size, static_cast<int>(analyte.displayLength));
    }
  }

  const TrendBands bands;
  // Trends cover a subset of the analytes in an order of their own, so the limits are matched by
  // position in this list, not in the full table.
  const auto trended = TrendAnalytes();
  for (std::size_t a = 0; a < kTrendAnalytes; ++a) {
    const Analyte& analyte = *trended[a];
    SCOPED_TRACE(std::string(analyte.name));
    EXPECT_EQ(analyte.kind, AnalyteKind::Concentration);
    // A factor of zero or less could not convert between the two units.
    EXPECT_GT(analyte.mgPerMmol, 0);
    EXPECT_EQ(bands.limits[a], BandLimits(analyte));
    // At most a band below each limit and one above the last.
    const std::size_t named = static_cast<std::size_t>(std::ranges::count_if(
        analyte.bands, [](const TrendBand& band) { return !band.name.empty(); }));
    EXPECT_GE(named, 1u);
    // Limits cut the scale into one more band than there are limits: 200 and 240 leave room for
    // three names at most.
    EXPECT_LE(named, bands.limits[a].size() + 1);
  }
}

}  // namespace
}  // namespace tessel
