#pragma once
// The program's main window: the frame that the shell makes at start-up and that
// device notices (WM_DEVICE_DETECTED) and owner-less windows refer to. Null
// until the shell sets it and again once that window is gone. UI thread only.
#include <QWidget>

QWidget* AfxGetMainWnd();
void AfxSetMainWnd(QWidget* window);
