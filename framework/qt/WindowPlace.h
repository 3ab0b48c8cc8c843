#pragma once
// Where a top-level window opens when it has no saved place: over the middle of
// its owner (the window of its parent widget), else of the main window (or the
// screen, when asked), kept inside the screen's available area. An owner that
// is hidden or minimised does not count. The size stays. Call it before the
// window is shown or after.
#include <QWidget>

enum class CenterFallback { MainWindow, Screen };

void CenterOnOwner(QWidget* window, CenterFallback fallback = CenterFallback::MainWindow);
