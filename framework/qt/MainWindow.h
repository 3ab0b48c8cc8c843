#pragma once
// The program's main window as a widget (framework/gui/MainWindow.h).
#include <QWidget>

#include "framework/gui/MainWindow.h"

inline void AfxSetMainWnd(QWidget* window) { SetMainWindow(window, window); }
