#pragma once
// A top-level window whose native window the window system destroyed from
// outside (on X11: a window manager or a session that kills it) gets no event
// from Qt and stays "open" with nothing on the screen, the program running on
// without it. Watched windows are closed then, the way their close box closes
// them.
class QWidget;

void CloseWhenNativeWindowIsDestroyed(QWidget* window);
