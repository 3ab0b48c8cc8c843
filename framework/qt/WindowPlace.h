#pragma once
// Where a top-level window opens when it has no saved place: over the middle of
// its owner (the window of its parent widget), else of the main window (or the
// screen, when asked), kept inside the screen's available area. An owner that
// is hidden or minimised does not count. The size stays. Call it before the
// window is shown or after.
#include <QMargins>
#include <QSize>
#include <QWidget>

enum class CenterFallback { MainWindow, Screen };

void CenterOnOwner(QWidget* window, CenterFallback fallback = CenterFallback::MainWindow);

// A saved place that no longer fits the area it opens in (the screen is smaller
// or denser than when it was saved): one whose top-left corner lies outside the
// area, or of which less than half lies inside, is moved inside, its size kept
// where it fits and cut to the area where it does not. Any other place stays as
// it is (a window a little over an edge is the user's choice); an empty area
// changes nothing.
QRect KeptInside(const QRect& place, const QRect& area);

// Where a window whose frame's top-left corner is at framePos goes by that rule
// so that the whole frame (the inner size grown by frame) counts.
QPoint KeptFrameInside(const QPoint& framePos, const QSize& size, const QMargins& frame, const QRect& area);

// A top-level window moved to a saved place: kept by the same rule inside the
// available area of the screen that holds most of it (else the primary
// screen), by its frame once it has been shown. Its size stays: a window larger
// than the screen shows its top-left part, title bar first.
void KeepOnScreen(QWidget* window);

// The inner size a top-level window not shown yet may have so that its frame
// fits the available area of the screen it opens on (its owner's, else its
// own): size where it fits, cut to the area where it does not.
QSize SizeWithinScreen(QWidget* window, const QSize& size);

// A window that must be seen whole (one cut to its screen): its frame moved
// inside the available area of the screen that holds most of it, and its size
// cut where the frame it has now makes it too large.
void KeepWhollyOnScreen(QWidget* window);

// A window without a parent kept above the main window all the same, as a
// dialog the main window owns is (its transient parent, which the window
// manager reads when the window is mapped), without being one of its children.
void StayAboveMainWindow(QWidget* window);
