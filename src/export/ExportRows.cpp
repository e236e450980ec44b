/*
 * Walks a grid's rows in order, asking the count anew each turn because EnsureRead may raise it.
 */
#include "export/ExportRows.h"

#include "store/GridRows.h"

namespace tessel {

void ForEachRow(GridRows& rows, const std::function<void(int row)>& visit) {
  for (int row = 0; row < rows.ShownCount(); ++row) {
    rows.EnsureRead(row);
    visit(row);
  }
}

}  // namespace tessel
