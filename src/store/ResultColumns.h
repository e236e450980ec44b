#pragma once

#include <span>
#include <string>
#include <vector>

#include "shell/Analytes.h"
#include "shell/UserTextMarks.h"

namespace tessel {

class UserTexts;

// A column of the result and history grids: the field it shows and how.
struct GridColumn {
  std::string field;
  std::string title;  // "|" separates stacked title levels
  int width;          // 0: the grid's default
  bool centred;
  bool visible;
  std::string tipField = {};  // the field whose text is the cell's tooltip, when there is one
};

// The result grid's columns, as designed. The history grid shows the same, and the CSV export
// writes the visible ones with their titles.
class ResultColumns {
  TESSEL_USER_TEXTS(TesselHB)

 public:
  // The titles in the user's language; the analytes' columns in their grid order.
  static std::vector<GridColumn> Make(const UserTexts& texts,
                                      std::span<const Analyte> analytes = kAnalytes);
  // The clinic's history: the workstation that stored each row, then the same columns.
  static std::vector<GridColumn> MakeClinic(const UserTexts& texts);
  // The columns, then whose result each row is: the patient's name and identifier, empty for a
  // row without a patient. An export's columns.
  static std::vector<GridColumn> WithPatients(std::vector<GridColumn> columns,
                                              const UserTexts& texts);
  // The columns with, at the end, whether each row reached the EHR ("Delivery").
  static std::vector<GridColumn> WithDelivery(std::vector<GridColumn> columns,
                                              const UserTexts& texts);
};

}  // namespace tessel
