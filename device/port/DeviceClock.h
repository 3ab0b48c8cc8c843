#pragma once
// The one clock that every wait of the device layer reads. On a line it is the
// monotonic clock, a sleep is a sleep and waiting for input is poll() on the
// port. A test may install its own, which runs the waits of a silent line on
// virtual time while the bytes still travel over the real terminal.
#include <chrono>

#include "device/port/SerCommPlatform.h"

class CDeviceClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    CDeviceClock() = default;
    CDeviceClock(const CDeviceClock&) = delete;
    CDeviceClock& operator=(const CDeviceClock&) = delete;
    virtual ~CDeviceClock() = default;

    virtual TimePoint Now();
    virtual void Sleep(unsigned int ms);
    // Waits up to timeoutMs for input on the port's descriptor, as sercomm_os::WaitInput.
    virtual sercomm_os::Wait WaitInput(int fd, int timeoutMs);
    // What the port moved, for a clock that must tell a silent line from bytes
    // still on their way: bytes written, bytes read (as delivered, marks
    // decoded), and input thrown away unread.
    virtual void BytesSent(unsigned long /*count*/) {}
    virtual void BytesReceived(unsigned long /*count*/) {}
    virtual void InputPurged() {}

    // Whole milliseconds since a time point of Now.
    long long ElapsedMs(TimePoint since);
};

CDeviceClock& DeviceClock();
// Puts clock in place for every wait (nullptr: the real clock again) and
// returns the one it replaces. Not to be called while a wait runs.
CDeviceClock* SetDeviceClock(CDeviceClock* clock);
