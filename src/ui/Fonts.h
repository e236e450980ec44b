#pragma once

namespace tessel {

// The window's designed fonts ("MS Sans Serif" 11 px for the window, "Arial" 14 px for the grids)
// on the metric-compatible faces Debian ships. Call once, after the application object exists.
void ApplyDesignedFonts();

}  // namespace tessel
