#pragma once
// Window messages: a message is a QEvent whose type is the message number, with
// the two message parameters. PostMessage queues one for the target's thread and
// may be called from any thread; the target handles it in QObject::event.
#include <QEvent>
#include <QObject>

#include "framework/Types.h"

inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_SERCOMM_DATA = WM_USER + 1000;     // 2024: received characters wait at a serial port
inline constexpr UINT WM_DEVICE_DETECTED = WM_USER + 1001;  // 2025: a device was identified

class CWindowMessage : public QEvent {
public:
    CWindowMessage(UINT message, WPARAM wParam, LPARAM lParam)
        : QEvent(static_cast<QEvent::Type>(message)), m_wParam(wParam), m_lParam(lParam)
    {}

    UINT Message() const { return static_cast<UINT>(type()); }
    WPARAM WParam() const { return m_wParam; }
    LPARAM LParam() const { return m_lParam; }

private:
    WPARAM m_wParam;
    LPARAM m_lParam;
};

// False, posting nothing, when the target is null or the number lies outside
// Qt's range of user event types (1000 to 65535).
bool PostMessage(QObject* target, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
