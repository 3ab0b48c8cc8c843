#pragma once
// A device clock for tests on a pseudo-terminal: real time, plus every stretch
// that the host would spend waiting on a silent line, skipped at once. The line
// is silent when the simulated device waits for the host with nothing of its
// own to do and no byte is on its way in either direction: the clock counts
// what the port wrote and read against what the simulator read and wrote, and
// a byte still at the simulator's terminal is on its way whatever they say.
// Bytes still travel over the real terminal, and a device at work (answering,
// pacing its output) is waited for in real time; a device that restarts has
// its restart skipped along with the host's wait. A real device takes each
// byte off the line as it comes and answers at once, but the simulator's
// thread may wait to be scheduled on a busy machine: while the host's bytes
// sit unread at its terminal, and while the simulator works on what it read,
// the clock stands still, so a short reply limit does not run out on a device
// that has not yet had the chance to answer. With no simulator only the line
// is watched: silence is a settling time with no byte either way.
//
// Installed for its lifetime; the real clock comes back when it goes.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

#include "device/port/DeviceClock.h"
#include "tools/devsim/DeviceSimulator.h"

namespace device_test {

class VirtualClock : public CDeviceClock {
public:
    using Real = std::chrono::steady_clock;

    // With a simulator: how long its state must hold still.
    static constexpr auto kSettle = std::chrono::milliseconds(3);
    // Without one: room for the kernel to carry bytes across the terminal.
    static constexpr auto kLineSettle = std::chrono::milliseconds(20);
    // Bytes neither read nor to be seen at the terminal after this long never
    // will be (the host's end was closed or purged under them). A loaded
    // machine may keep a thread from running for a good part of it.
    static constexpr auto kLostAfter = std::chrono::milliseconds(1000);
    // The most the clock stands still for one stretch of unread bytes: a
    // simulator that stopped reading is then waited for in real time again.
    static constexpr auto kHoldLimit = std::chrono::seconds(10);

    // sim points to the simulator the host talks to (empty while there is none).
    explicit VirtualClock(const std::unique_ptr<devsim::DeviceSimulator>* sim = nullptr) : m_sim(sim)
    {
        m_previous = SetDeviceClock(this);
    }
    ~VirtualClock() override { SetDeviceClock(m_previous); }

    TimePoint Now() override { return Real::now() + m_skipped; }
    void Sleep(unsigned int ms) override { Wait(-1, static_cast<int>(ms)); }
    sercomm_os::Wait WaitInput(int fd, int timeoutMs) override
    {
        m_fd = fd;
        return Wait(fd, timeoutMs);
    }
    void BytesSent(unsigned long count) override
    {
        m_sent += count;
        m_quietSince = Real::now();
    }
    void BytesReceived(unsigned long count) override { m_received += count; }
    void InputPurged() override { ForgetOutput(); }

    // The virtual time added so far.
    std::chrono::milliseconds Skipped() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(m_skipped);
    }

private:
    // The simulator now; a new one starts its counts afresh. Of what the host
    // sent so far, the clock may meet it after the device has read some (or
    // before it reads what waits at its terminal): the rest went elsewhere.
    devsim::DeviceSimulator* Sim()
    {
        devsim::DeviceSimulator* sim = m_sim ? m_sim->get() : nullptr;
        if (sim != m_counted) {
            m_counted = sim;
            int64_t read = 0, pending = 0;
            if (sim) {
                // Until the device reads nothing meanwhile: a byte it took
                // between the two counts would count twice.
                do {
                    read = Signed(sim->BytesFromHost());
                    pending = Signed(sim->PendingFromHost());
                } while (Signed(sim->BytesFromHost()) != read);
            }
            m_fromHostGone = Signed(m_sent) - read - pending;
            m_toHostGone = -Signed(m_received);
        }
        return sim;
    }
    static int64_t Signed(uint64_t n) { return static_cast<int64_t>(n); }

    // What the simulator wrote so far counts as read: the host threw it away.
    void ForgetOutput()
    {
        if (const devsim::DeviceSimulator* sim = Sim()) m_toHostGone = Signed(sim->BytesToHost()) - Signed(m_received);
    }

    sercomm_os::Wait Wait(int fd, int timeoutMs)
    {
        const TimePoint end = Now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
        for (;;) {
            if (fd >= 0) {
                const sercomm_os::Wait got = sercomm_os::WaitInput(fd, 0);
                if (got == sercomm_os::Wait::Lost) {
                    // A hang-up loses whatever was on its way.
                    ForgetOutput();
                    if (const devsim::DeviceSimulator* sim = Sim())
                        m_fromHostGone = Signed(m_sent) - Signed(sim->BytesFromHost());
                }
                if (got != sercomm_os::Wait::TimedOut) {
                    m_quietSince = Real::now();
                    return got;
                }
            }
            const auto left = end - Now();
            if (left <= Real::duration::zero()) return sercomm_os::Wait::TimedOut;
            if (Silent()) {
                m_skipped += left;
                if (devsim::DeviceSimulator* sim = Sim()) sim->ShortenQuiet(left);
                return sercomm_os::Wait::TimedOut;
            }
            const int slice = static_cast<int>(
                std::clamp<long long>(std::chrono::ceil<std::chrono::milliseconds>(left).count(), 0, 2));
            const auto sliceStart = Real::now();
            if (fd >= 0) {
                const bool arrived = sercomm_os::WaitInput(fd, slice) != sercomm_os::Wait::TimedOut;
                Hold(sliceStart);
                if (arrived) continue;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(slice));
                Hold(sliceStart);
            }
        }
    }

    // Takes back the real time since start while the simulator has the host's
    // bytes waiting unread at its terminal or works on what it read.
    void Hold(Real::time_point start)
    {
        const devsim::DeviceSimulator* sim = Sim();
        if (!sim || !sim->IsRunning() || (sim->PendingFromHost() == 0 && !sim->IsWorking())) {
            m_held = {};
            return;
        }
        const auto stood = Real::now() - start;
        if (m_held + stood > kHoldLimit) return;
        m_held += stood;
        m_skipped -= stood;
    }

    bool Silent()
    {
        const auto now = Real::now();
        const devsim::DeviceSimulator* sim = Sim();
        if (!sim) return now - m_quietSince >= kLineSettle;
        const uint64_t activity = sim->Activity();
        const bool waiting = sim->IsWaitingForHost();
        if (!waiting || activity != m_activity) {
            m_activity = activity;
            m_quietSince = now;
            return false;
        }
        // Bytes at the terminal of a running device are on their way to it,
        // whatever the counts say; a stopped one reads none of them.
        if (sim->IsRunning() && sim->PendingFromHost() > 0) return false;
        // Sent, and neither read by the simulator nor at its terminal: still
        // on the way, or lost.
        const int64_t fromHost = Signed(sim->BytesFromHost());
        if (Signed(m_sent) > fromHost + m_fromHostGone) {
            if (sim->IsRunning() && now - m_quietSince < kLostAfter) return false;
            m_fromHostGone = Signed(m_sent) - fromHost;
        }
        // Written by the simulator and neither read nor waiting at the port; a
        // poll first has the kernel hand over what it still holds for the port.
        long queued = 0;
        if (m_fd >= 0) {
            (void)sercomm_os::WaitInput(m_fd, 0);
            queued = sercomm_os::QueuedInput(m_fd);
        }
        const int64_t arrived = Signed(m_received) + std::max<int64_t>(queued, 0);
        const int64_t toHost = Signed(sim->BytesToHost());
        if (toHost > arrived + m_toHostGone) {
            if (now - m_quietSince < kLostAfter) return false;
            m_toHostGone = toHost - arrived;
        }
        // The counts above hold only if the device slept through their reading:
        // one that woke meanwhile may have taken the host's bytes and not yet
        // answered them.
        if (sim->Activity() != activity || !sim->IsWaitingForHost()) {
            m_quietSince = now;
            return false;
        }
        return now - m_quietSince >= kSettle;
    }

    const std::unique_ptr<devsim::DeviceSimulator>* m_sim;
    CDeviceClock* m_previous = nullptr;
    Real::duration m_skipped{};
    Real::duration m_held{};  // the clock's stand-still for the bytes now unread
    Real::time_point m_quietSince = Real::now();
    uint64_t m_activity = 0;
    int m_fd = -1;  // the port's descriptor at its last wait
    uint64_t m_sent = 0;
    uint64_t m_received = 0;
    const devsim::DeviceSimulator* m_counted = nullptr;
    int64_t m_fromHostGone = 0;  // sent bytes the simulator will never read
    int64_t m_toHostGone = 0;    // the simulator's bytes the host will never read
};

}  // namespace device_test
