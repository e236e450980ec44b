#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/UserTextMarks.h"

namespace tessel {

// What an analyte's line holds.
enum class AnalyteKind {
  Concentration,  // a number in mg/dL or mmol/L; trends draw it
  Ratio,          // a number without a unit, shown with one decimal
  Score,          // stored as the text after its label and a number, and shown as stored
};

// A LOINC term: its code and its long common name.
struct LoincTerm {
  std::string_view code;
  std::string_view display;
};

// A guideline band behind a trend: its English name, translated where it is shown, and how far
// it lies from what is wished for (0 to 4). No name: nothing is drawn there.
struct TrendBand {
  std::string_view name;
  int severity = 0;
};

// Everything the program knows of one analyte of the meter's panel. The parser, the stored
// columns, the display texts, the grids, the exports, tesselctl's output and the trends are loops
// over kAnalytes, so an analyte is added by one row there.
struct Analyte {
  std::string_view name;   // the grid's title, tesselctl's heading, the key under [BANDS]
  std::string_view label;  // what begins the meter's line
  AnalyteKind kind;
  // The stored columns: this and "_s" (the line as received) and "_v" (the number); but for a
  // Score also "_Unit" and "_Flag".
  std::string_view columns;
  // The display text shown in place of the stored columns, and its length; none for a Score.
  std::string_view displayField{};
  std::size_t displayLength = 0;
  struct Grid {
    int position;  // left to right among the analytes
    int width;
    int unitWidth = 0;  // of the unit column, which is hidden
    bool unitCentred = false;
  } grid;
  // The FHIR Observation: its name for a unit without a LOINC term, the term of mg/dL (or of the
  // ratio) and the term of mmol/L. Not exported without a mass term.
  std::string_view observationName{};
  LoincTerm mass{};
  LoincTerm molar{};
  // Without a LOINC term at all: the code and name under the program's own coding system
  // (kLocalCodingSystem), by which an HL7 message names the analyte.
  LoincTerm local{};
  double mgPerMmol = 0;  // for a Concentration
  // A Concentration's default band limits in mg/dL, ascending (0: no limit), and the bands, one
  // more than the limits.
  std::array<double, 4> bandLimits{};
  std::array<TrendBand, 5> bands{};
};

// The table, in the order of the meter's labels and of the stored columns. The grid orders it by
// grid.position.
class Analytes {
  TESSEL_USER_TEXTS(TesselHB)

 public:
  static constexpr std::array<Analyte, 6> kAll = {{
      {.name = "CHOL",
       .label = "CHOL:",
       .kind = AnalyteKind::Concentration,
       .columns = "fCHOL",
       .displayField = "fChol_cal",
       .displayLength = 15,
       .grid = {.position = 0, .width = 120, .unitWidth = 55, .unitCentred = true},
       .observationName = "Cholesterol",
       .mass = {"2093-3", "Cholesterol [Mass/volume] in Serum or Plasma"},
       .molar = {"14647-2", "Cholesterol [Moles/volume] in Serum or Plasma"},
       .mgPerMmol = 38.67,
       .bandLimits = {200, 240},
       .bands = {{{USER_TEXT("desirable"), 0},
                  {USER_TEXT("borderline high"), 2},
                  {USER_TEXT("high"), 3}}}},
      {.name = "HDL",
       .label = "HDL:",
       .kind = AnalyteKind::Concentration,
       .columns = "fHDL",
       .displayField = "fHdl_cal",
       .displayLength = 15,
       .grid = {.position = 1, .width = 120, .unitWidth = 54},
       .observationName = "HDL cholesterol",
       .mass = {"2085-9", "Cholesterol in HDL [Mass/volume] in Serum or Plasma"},
       .molar = {"14646-4", "Cholesterol in HDL [Moles/volume] in Serum or Plasma"},
       .mgPerMmol = 38.67,
       .bandLimits = {40},
       .bands = {{{USER_TEXT("low"), 3}}}},
      {.name = "TRIG",
       .label = "TRIG:",
       .kind = AnalyteKind::Concentration,
       .columns = "fTRIG",
       .displayField = "fTrig_Cal",
       .displayLength = 15,
       .grid = {.position = 2, .width = 120, .unitWidth = 61},
       .observationName = "Triglyceride",
       .mass = {"2571-8", "Triglyceride [Mass/volume] in Serum or Plasma"},
       .molar = {"14927-8", "Triglyceride [Moles/volume] in Serum or Plasma"},
       .mgPerMmol = 88.57,
       .bandLimits = {150, 200, 500},
       .bands = {{{USER_TEXT("normal"), 0},
                  {USER_TEXT("borderline high"), 2},
                  {USER_TEXT("high"), 3},
                  {USER_TEXT("very high"), 4}}}},
      {.name = "CHOL/HDL",
       .label = "CHOL/HDL:",
       .kind = AnalyteKind::Ratio,
       .columns = "fCHOL_HDL",
       .displayField = "fCholDivHdl",
       .displayLength = 20,
       .grid = {.position = 4, .width = 120, .unitWidth = 47},
       .observationName = "Cholesterol/HDL ratio",
       .mass = {"9830-1", "Cholesterol.total/Cholesterol in HDL [Mass Ratio] in Serum or Plasma"}},
      {.name = "LDL",
       .label = "LDL:",
       .kind = AnalyteKind::Concentration,
       .columns = "fLDL",
       .displayField = "fLdl_Cal",
       .displayLength = 15,
       .grid = {.position = 3, .width = 120, .unitWidth = 49},
       .observationName = "LDL cholesterol, calculated",
       .mass = {"13457-7", "Cholesterol in LDL [Mass/volume] in Serum or Plasma by calculation"},
       .molar = {"39469-2", "Cholesterol in LDL [Moles/volume] in Serum or Plasma by calculation"},
       .mgPerMmol = 38.67,
       .bandLimits = {100, 130, 160, 190},
       .bands = {{{USER_TEXT("optimal"), 0},
                  {USER_TEXT("near optimal"), 1},
                  {USER_TEXT("borderline high"), 2},
                  {USER_TEXT("high"), 3},
                  {USER_TEXT("very high"), 4}}}},
      {.name = "CHD",
       .label = "CHD:",
       .kind = AnalyteKind::Score,
       .columns = "fCHD",
       .grid = {.position = 5, .width = 79},
       .local = {"CHD", "Coronary heart disease risk"}},
  }};
};

inline constexpr std::span<const Analyte> kAnalytes = Analytes::kAll;

// The panel that a result of the meter is: the lipid panel with LDL calculated, as the meter
// calculates it (57698-3 would be a panel with LDL measured directly).
inline constexpr LoincTerm kLipidPanel = {"24331-1", "Lipid 1996 panel - Serum or Plasma"};
// The program's own coding system, for the analytes with a local code: HL7's form of a local
// system's name ("99" and letters).
inline constexpr std::string_view kLocalCodingSystem = "99TSL";
inline constexpr std::size_t kAnalyteCount = Analytes::kAll.size();

// One of the analyte's stored columns: Column(a, "_v") is "fCHOL_v" for CHOL.
inline std::string Column(const Analyte& analyte, std::string_view suffix) {
  return std::string(analyte.columns) + std::string(suffix);
}

// Whether the analyte has a unit and a flag column and a display text.
constexpr bool HasDisplay(const Analyte& analyte) {
  return analyte.kind != AnalyteKind::Score;
}

// The field the grid and the exports show: the display text, or a score's stored text.
inline std::string ShownField(const Analyte& analyte) {
  return HasDisplay(analyte) ? std::string(analyte.displayField) : Column(analyte, "_s");
}

// The analytes in the grid's order, left to right.
std::vector<const Analyte*> GridOrder(std::span<const Analyte> analytes = kAnalytes);

// The analytes trends draw: the concentrations, in the table's order.
inline constexpr std::size_t kTrendAnalytes = static_cast<std::size_t>(
    std::ranges::count(Analytes::kAll, AnalyteKind::Concentration, &Analyte::kind));
constexpr std::array<const Analyte*, kTrendAnalytes> TrendAnalytes() {
  std::array<const Analyte*, kTrendAnalytes> trended{};
  std::size_t next = 0;
  for (const Analyte& analyte : Analytes::kAll) {
    if (analyte.kind == AnalyteKind::Concentration) trended[next++] = &analyte;
  }
  return trended;
}

// A concentration's default band limits, without the unused places.
std::vector<double> BandLimits(const Analyte& analyte);

}  // namespace tessel
