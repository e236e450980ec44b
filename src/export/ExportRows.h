#pragma once

#include <functional>

namespace tessel {

class GridRows;

// Calls visit with every row of rows, first to last, reading more of them as they are needed.
// What reading or visit throws is passed on.
void ForEachRow(GridRows& rows, const std::function<void(int row)>& visit);

}  // namespace tessel
