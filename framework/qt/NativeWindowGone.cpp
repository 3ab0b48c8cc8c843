/*
 * Closes a widget when X11 reports that its native window was destroyed. One static filter sees
 * the application's native events, compares each destroy notice with the watched windows and
 * queues a close for a match. Windows are held by QPointer, so deleted ones read as null and are
 * dropped at the next destroy notice.
 */
#include "framework/qt/NativeWindowGone.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include <vector>
#include <xcb/xcb.h>

namespace {

class DestroyWatch : public QAbstractNativeEventFilter {
public:
    void Watch(QWidget* window)
    {
        // The filter is installed once per application object. The QPointer turns null when that
        // object goes, so a later one is recognised even at the same address.
        if (m_application != QCoreApplication::instance()) {
            m_application = QCoreApplication::instance();
            m_application->installNativeEventFilter(this);
        }
        m_windows.emplace_back(window);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit marks an event sent by another client and is masked off to leave the type.
        if ((event->response_type & ~0x80) != XCB_DESTROY_NOTIFY) return false;
        const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
        for (const QPointer<QWidget>& window : m_windows)
            if (window && window->internalWinId() == destroyed->window)
                // After the event: a close handler may open windows of its own.
                QMetaObject::invokeMethod(
                    window, [window] { window->close(); }, Qt::QueuedConnection);
        std::erase_if(m_windows, [](const QPointer<QWidget>& window) { return window.isNull(); });
        return false;
    }

private:
    QPointer<QCoreApplication> m_application;
    std::vector<QPointer<QWidget>> m_windows;
};

}  // namespace

void CloseWhenNativeWindowIsDestroyed(QWidget* window)
{
    static DestroyWatch watch;
    if (window && QCoreApplication::instance()) watch.Watch(window);
}
