#include "framework/gui/WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace {

int g_waitCursorCount = 0;

bool HasCursor() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

}  // namespace

void DoWaitCursor(int code)
{
    if (code > 0) {
        if (g_waitCursorCount++ == 0 && HasCursor()) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    } else if (code < 0) {
        if (g_waitCursorCount == 0) return;
        if (--g_waitCursorCount == 0 && HasCursor()) QGuiApplication::restoreOverrideCursor();
    } else if (g_waitCursorCount > 0 && HasCursor()) {
        QGuiApplication::changeOverrideCursor(QCursor(Qt::WaitCursor));
    }
}

int GetWaitCursorCount() { return g_waitCursorCount; }
