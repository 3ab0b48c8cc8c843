/*
 * Hands out the installed clock, or else a real one built on first use.
 */
#include "device/port/DeviceClock.h"

#include <thread>

namespace {

// Not owned: an installed clock must live until another replaces it.
CDeviceClock* g_installed = nullptr;

CDeviceClock& RealClock()
{
    static CDeviceClock real;
    return real;
}

}  // namespace

CDeviceClock::TimePoint CDeviceClock::Now() { return std::chrono::steady_clock::now(); }

void CDeviceClock::Sleep(unsigned int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

sercomm_os::Wait CDeviceClock::WaitInput(int fd, int timeoutMs) { return sercomm_os::WaitInput(fd, timeoutMs); }

long long CDeviceClock::ElapsedMs(TimePoint since)
{
    // Reads the virtual Now, so a replacement clock governs elapsed times too; fractions are cut,
    // 1.9 ms giving 1.
    return std::chrono::duration_cast<std::chrono::milliseconds>(Now() - since).count();
}

CDeviceClock& DeviceClock() { return g_installed ? *g_installed : RealClock(); }

CDeviceClock* SetDeviceClock(CDeviceClock* clock)
{
    CDeviceClock* previous = g_installed;
    g_installed = clock;
    return previous;
}
