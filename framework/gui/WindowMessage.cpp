#include "framework/gui/WindowMessage.h"

#include <QCoreApplication>

bool PostMessage(QObject* target, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!target || message < QEvent::User || message > QEvent::MaxUser) return false;
    // postEvent is thread-safe and takes ownership of the event.
    QCoreApplication::postEvent(target, new CWindowMessage(message, wParam, lParam));
    return true;
}
