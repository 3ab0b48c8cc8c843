#pragma once
// The program's main window: the frame that the shell makes at start-up and that
// device notices (WM_DEVICE_DETECTED) and owner-less windows refer to. Null
// until the shell sets it (AfxSetMainWnd, framework/qt/MainWindow.h) and again
// once that window is gone. UI thread only. Below the widgets it is an opaque
// owner for new windows and the object that notices are posted to.
class QObject;
class QWidget;

QWidget* AfxGetMainWnd();
QObject* MainWindowObject();

// Both views of one window; the widget's own setter is AfxSetMainWnd.
void SetMainWindow(QObject* object, QWidget* widget);
