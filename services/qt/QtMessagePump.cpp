#include "services/qt/QtMessagePump.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QObject>

#include "services/MessagePump.h"

namespace {

// Watches the application's events while a pump runs; it lets every event pass.
class EscapeWatcher : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            g_bEscapeAbort = 1;
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

void QtPumpPendingMessages()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) return;
    static EscapeWatcher watcher;
    // A handler dispatched here may pump again; the watcher stays until the
    // outermost pump returns.
    static int depth = 0;
    if (depth++ == 0) application->installEventFilter(&watcher);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (--depth == 0) application->removeEventFilter(&watcher);
}

void InstallQtMessagePump() { SetMessagePump(&QtPumpPendingMessages); }
