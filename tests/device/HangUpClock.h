#pragma once
// The real device clock, counting the port's waits for input that run out
// once the device has hung up: a reader that notices the hang-up at once
// waits out none, one that spins on the dead port waits out one after another.
// Installed for its lifetime; the clock it replaced comes back when it goes.
#include <atomic>

#include "device/port/DeviceClock.h"

namespace device_test {

class HangUpClock : public CDeviceClock {
public:
    HangUpClock() : m_previous(SetDeviceClock(this)) {}
    ~HangUpClock() override { SetDeviceClock(m_previous); }

    // Called as soon as the device has hung up.
    void HungUp() { m_hungUp = true; }
    int WaitsRunOut() const { return m_runOut; }

    sercomm_os::Wait WaitInput(int fd, int timeoutMs) override
    {
        const sercomm_os::Wait wait = CDeviceClock::WaitInput(fd, timeoutMs);
        if (wait == sercomm_os::Wait::TimedOut && m_hungUp) ++m_runOut;
        return wait;
    }

private:
    CDeviceClock* m_previous;
    std::atomic<bool> m_hungUp{false};
    std::atomic<int> m_runOut{0};
};

}  // namespace device_test
