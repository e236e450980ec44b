/*
 * Builds the column lists that tell a grid or an export which fields to show, in which order and
 * how wide. Make gives the base list, and MakeClinic puts one column in front of it. WithPatients
 * and WithDelivery take a finished list and add to its end, so they can be chained and the order
 * of the calls is the order of the added columns. Nothing is kept between calls.
 */
#include "store/ResultColumns.h"

#include "shell/Translation.h"

namespace tessel {

std::vector<GridColumn> ResultColumns::Make(const UserTexts& texts,
                                            std::span<const Analyte> analytes) {
  std::vector<GridColumn> columns = {{"fMeterID", texts.LangText("ID"), 70, false, true},
                                     {"fDate_cal", texts.LangText("Date"), 140, true, true},
                                     {"fTime_String", texts.LangText("Time"), 80, true, true},
                                     {"fDateTime", "", 0, false, false}};
  // The same order is walked twice: analytes with a display text come before the comment column,
  // the others after it, so each analyte lands in exactly one group.
  const auto ordered = GridOrder(analytes);
  // Each display text with its unit beside it, hidden: the unit is part of the text.
  for (const Analyte* analyte : ordered) {
    if (!HasDisplay(*analyte)) continue;
    columns.push_back({std::string(analyte->displayField), std::string(analyte->name),
                       analyte->grid.width, true, true});
    columns.push_back(
        {Column(*analyte, "_Unit"), "", analyte->grid.unitWidth, analyte->grid.unitCentred, false});
  }
  columns.push_back({"fComment", "Comment|Numbers", 222, true, false});
  // The scores as stored.
  for (const Analyte* analyte : ordered) {
    if (HasDisplay(*analyte)) continue;
    columns.push_back(
        {Column(*analyte, "_s"), std::string(analyte->name), analyte->grid.width, false, true});
  }
  return columns;
}

std::vector<GridColumn> ResultColumns::MakeClinic(const UserTexts& texts) {
  std::vector<GridColumn> columns = Make(texts);
  // Every other column moves one place to the right, so a column's position here differs from the
  // one in Make.
  columns.insert(columns.begin(), {"Workstation", texts.LangText("Workstation"), 120, false, true});
  return columns;
}

std::vector<GridColumn> ResultColumns::WithPatients(std::vector<GridColumn> columns,
                                                    const UserTexts& texts) {
  columns.push_back({"Patient", texts.LangText("Patient"), 150, false, true});
  // A width of 0 leaves the width to the grid.
  columns.push_back({"PatientIdentifier", texts.LangText("Patient identifier"), 0, false, true});
  return columns;
}

std::vector<GridColumn> ResultColumns::WithDelivery(std::vector<GridColumn> columns,
                                                    const UserTexts& texts) {
  // The last value names the field that holds the cell's tooltip.
  columns.push_back(
      {"Delivery", texts.LangText("Sent to the EHR"), 150, false, true, "DeliveryNote"});
  return columns;
}

}  // namespace tessel
