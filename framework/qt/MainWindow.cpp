/*
 * Keeps the main window in one function-local QPointer, so the getter returns null once the widget
 * is deleted.
 */
#include "framework/qt/MainWindow.h"

#include <QPointer>

namespace {

QPointer<QWidget>& MainWindow()
{
    static QPointer<QWidget> window;
    return window;
}

}  // namespace

QWidget* AfxGetMainWnd() { return MainWindow().data(); }

void AfxSetMainWnd(QWidget* window) { MainWindow() = window; }
