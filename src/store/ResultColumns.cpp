#include "store/ResultColumns.h"

#include "shell/Translation.h"

namespace tessel {

std::vector<GridColumn> ResultColumns::Make(const UserTexts& texts) {
  return {{"fMeterID", texts.LangText("ID"), 70, false, true},
          {"fDate_cal", texts.LangText("Date"), 140, true, true},
          {"fTime_String", texts.LangText("Time"), 80, true, true},
          {"fDateTime", "", 0, false, false},
          {"fChol_cal", "CHOL", 120, true, true},
          {"fCHOL_Unit", "", 55, true, false},
          {"fHdl_cal", "HDL", 120, true, true},
          {"fHDL_Unit", "", 54, false, false},
          {"fTrig_Cal", "TRIG", 120, true, true},
          {"fTRIG_Unit", "", 61, false, false},
          {"fLdl_Cal", "LDL", 120, true, true},
          {"fLDL_Unit", "", 49, false, false},
          {"fCholDivHdl", "CHOL/HDL", 120, true, true},
          {"fCHOL_HDL_Unit", "", 47, false, false},
          {"fComment", "Comment|Numbers", 222, true, false},
          {"fCHD_s", "CHD", 79, false, true}};
}

}  // namespace tessel
