#pragma once
// Where a top-level window opens when it has no saved place: over the middle of
// its owner (the window of its parent widget), else of the main window, else of
// the screen, kept inside the screen's available area. The size stays. Call it
// before the window is shown or after; a window the user has placed is not
// moved unless asked again.
#include <QWidget>

void CenterOnOwner(QWidget* window);
