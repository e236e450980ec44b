#include "export/ExportRows.h"

#include "store/GridRows.h"

namespace tessel {

void ForEachRow(GridRows& rows, const std::function<void(int row)>& visit) {
  for (int row = 0;; ++row) {
    while (row >= rows.ShownCount() && rows.CanFetchMore())
      rows.FetchMore();
    if (row >= rows.ShownCount()) return;
    visit(row);
  }
}

}  // namespace tessel
