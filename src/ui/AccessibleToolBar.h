#pragma once

class QWidget;

namespace tessel {

// Keeps a toolbar's spacing widgets out of the accessibility tree: assistive technology would read
// each as a button named with blanks. Qt offers no flag for that, so the toolbars' accessible
// interface leaves out the children marked here. GUI thread only.
void InstallAccessibleToolBars();
void HideFromAssistiveTechnology(QWidget& widget);

}  // namespace tessel
