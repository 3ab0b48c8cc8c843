// The device object's own menu exchange against the device simulator on a pty.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

#include "device/object/Device.h"
#include "device/port/SerComm.h"
#include "tests/device/DeviceBoxRecorder.h"
#include "framework/gui/WaitCursor.h"
#include "framework/gui/WindowMessage.h"
#include "services/MessagePump.h"
#include "tests/device/SerialOnPty.h"
#include "tests/device/VirtualClock.h"
#include "tools/devsim/DeviceSimulator.h"
#include "tools/devsim/MenuResponder.h"
#include "tools/devsim/PseudoTerminal.h"

using namespace std::chrono_literals;
using devsim::DeviceSimulator;
using devsim::Frame;
using devsim::FrameKind;

namespace {

using serial_pty::MsSince;
using serial_pty::Window;

// Menu commands the test device answers with a scripted reply; every other
// command gets the simulator's own answer from its settings table.
struct Script {
    std::string command;
    std::string reply;
};
const Script kScripts[] = {
    {"ackdot?.", "ACKDOT1\x06."},
    {"nakamp?.", "NAKAMP\x15&"},
    {"enqbng?.", "ENQBNG\x05!"},
    {"ackat?.", "ACKAT1\x06@"},
    {"dot?.", "."},
    {"noterm?.", "NOTERM1"},
    {"curval$!", "CURVAL1!"},
};

class MenuTransportOnPty : public ::testing::Test {
protected:
    static void SetUpTestSuite() { serial_pty::StartCoreApplication(); }
    void SetUp() override
    {
        g_bEscapeAbort = 0;
        sim = serial_pty::StartSimulator("corded-9600", "orv-menu", [](DeviceSimulator& d) {
            d.On(FrameKind::Menu, [](DeviceSimulator& s, const Frame& f) {
                for (const Script& script : kScripts)
                    if (f.text == script.command) return s.Send(script.reply);
                if (f.text == "long?.") return s.Send(std::string(600, 'x'));
                if (f.text.rfind("slow", 0) == 0) return;  // the test's own thread answers
                s.Send(devsim::AnswerMenuCommand(s.Device(), f.text));
            });
        });
        const CString settings((sim->HostPath() + ":9600,N,8,1").c_str());
        ASSERT_EQ(port.Open(settings), 0);
        port.StartNotification(&window);
        device.SetSerComm(&port);
    }
    void TearDown() override
    {
        g_bEscapeAbort = 0;
        // Balanced on every way out: the lock down, the monitor running, the cursor back.
        EXPECT_EQ(device.GetProcessReceivedDataLockSemaphore(), 0);
        EXPECT_FALSE(port.IsMonitorPaused());
        EXPECT_FALSE(port.IsMonitorHeld());
        EXPECT_EQ(GetWaitCursorCount(), 0);
        EXPECT_TRUE(boxes.Texts().empty());
    }

    DeviceBoxRecorder boxes;
    std::unique_ptr<DeviceSimulator> sim;
    CSerComm port;
    Window window;
    CDevice device;
};

}  // namespace

TEST_F(MenuTransportOnPty, StatusByteBeforeTheTerminatorCompletes)
{
    struct Case {
        const char* command;
        bool complete;
        std::string reply;
    };
    const Case cases[] = {
        {"ackdot?.", true, "ACKDOT1\x06."},
        {"nakamp?.", true, "NAKAMP\x15&"},
        {"enqbng?.", true, "ENQBNG\x05!"},
        {"ackat?.", false, "ACKAT1\x06@"},  // "@" ends the library's replies, not these
        {"dot?.", false, "."},
        {"noterm?.", false, "NOTERM1"},
        {"curval$!", false, "CURVAL1!"},  // nor does a "$" question here go without its status byte
    };
    // A complete reply ends the exchange, so the virtual clock skips no more
    // than the rest of one poll; waiting out the limit would skip most of it.
    device_test::VirtualClock clock(&sim);
    for (const Case& c : cases) {
        CString reply;
        const auto skipped = clock.Skipped();
        const auto start = DeviceClock().Now();
        const BOOL ok = device.SendMenuCommand(c.command, reply, 300);
        EXPECT_EQ(ok, c.complete ? TRUE : FALSE) << c.command;
        EXPECT_EQ(std::string(reply), c.reply) << c.command;
        if (c.complete)
            EXPECT_LT(clock.Skipped() - skipped, 150ms) << c.command;
        else
            EXPECT_GE(DeviceClock().ElapsedMs(start), 300) << c.command;
    }
    // The frame went out as SYN 'M' CR and the command, nothing before it.
    EXPECT_NE(sim->Received().find("\x16M\rackdot?."), std::string::npos);
}

TEST_F(MenuTransportOnPty, TheSimulatorsOwnAnswerAndNoDataNoticeForIt)
{
    CString reply;
    EXPECT_TRUE(device.SendMenuCommand("BEPLVL?.", reply, 1000));
    EXPECT_EQ(std::string(reply), "BEPLVL2\x06.");
    // The reply was the exchange's: the monitor announced none of it.
    window.Pump(150ms);
    EXPECT_EQ(window.posts, 0);

    // Bytes that come after the exchange are the application's again.
    sim->SendBytes("scan\r");
    window.Pump(300ms);
    EXPECT_EQ(window.posts, 1);
    char buf[16];
    port.Read(buf, sizeof buf, 50);
    port.ResumeMonitor();
}

TEST_F(MenuTransportOnPty, EveryChunkExtendsTheLimitBy50ms)
{
    std::atomic<bool> stop{false};
    std::thread talker([&] {
        if (!sim->Log().WaitFor("slow?.", 2s)) return;
        // A chunk every 40 ms for 1.4 s, then the status byte and terminator.
        const auto start = std::chrono::steady_clock::now();
        while (!stop && MsSince(start) < 1400) {
            sim->SendBytes("a");
            std::this_thread::sleep_for(40ms);
        }
        sim->SendBytes("\x06.");
    });
    CString reply;
    const auto start = std::chrono::steady_clock::now();
    const BOOL ok = device.SendMenuCommand("slow?.", reply, 1000);
    const long long ms = MsSince(start);
    stop = true;
    talker.join();
    EXPECT_TRUE(ok);
    EXPECT_GT(ms, 1300);
    EXPECT_GT(reply.GetLength(), 25);
    EXPECT_EQ(reply.Right(2), CString("\x06."));
}

// A device that never stops sending and never sends a status byte: pieces of
// the given size, one every given span.
class Trickle {
public:
    Trickle(DeviceSimulator& sim, const char* command, size_t piece, std::chrono::milliseconds every)
        : m_talker([this, &sim, command, piece, every] {
              if (!sim.Log().WaitFor(command, 2s)) return;
              while (!m_stop) {
                  sim.SendBytes(std::string(piece, 'a'));
                  std::this_thread::sleep_for(every);
              }
          })
    {}
    ~Trickle()
    {
        m_stop = true;
        m_talker.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::thread m_talker;
};

TEST_F(MenuTransportOnPty, ATrickleRunsPastAnyMultipleOfTheLimitUntilEscOrTheSizeBound)
{
    {
        // A byte every 40 ms keeps a 500 ms exchange going long past four times
        // its limit, until ESC is pressed (the pump turns it into the abort byte).
        Trickle trickle(*sim, "slowesc?.", 1, 40ms);
        const auto start = std::chrono::steady_clock::now();
        auto previous = SetMessagePump([&] {
            if (MsSince(start) > 2500) g_bEscapeAbort = 1;
        });
        CString reply;
        EXPECT_FALSE(device.SendMenuCommand("slowesc?.", reply, 500));
        SetMessagePump(previous);
        EXPECT_GE(MsSince(start), 2500);
        EXPECT_GT(reply.GetLength(), 40);
    }
    g_bEscapeAbort = 0;
    {
        // A flood without end stops at the bound on a reply's size, cut as any failed reply.
        Trickle flood(*sim, "slowflood?.", 8192, 5ms);
        CString reply;
        EXPECT_FALSE(device.SendMenuCommand("slowflood?.", reply, 500));
        EXPECT_EQ(reply, CString(std::string(CDevice::kFailedReplyKept, 'a').c_str()));
    }
    // The port is still the exchange's to use.
    window.Pump(200ms);
    char buf[4096];
    while (port.Read(buf, sizeof buf, 50) > 0) {
    }
    port.ResumeMonitor();
    CString reply;
    EXPECT_TRUE(device.SendMenuCommand("BEPLVL?.", reply, 1000));
    EXPECT_EQ(std::string(reply), "BEPLVL2\x06.");
}

namespace {

// A device that answers the host's first bytes with one byte every `every` for
// `span` and then falls silent, on a clock of its own: time moves only while
// the host waits, and each byte goes onto the line when the clock reaches it,
// so a trickle of many seconds passes in a moment of real time.
class TrickleClock : public CDeviceClock {
public:
    TrickleClock(devsim::PseudoTerminal& line, std::chrono::milliseconds every, std::chrono::milliseconds span)
        : m_line(line), m_every(every), m_span(span)
    {
        m_previous = SetDeviceClock(this);
    }
    ~TrickleClock() override { SetDeviceClock(m_previous); }

    TimePoint Now() override { return m_now; }
    void Sleep(unsigned int ms) override { AdvanceTo(m_now + std::chrono::milliseconds(ms)); }
    sercomm_os::Wait WaitInput(int fd, int timeoutMs) override
    {
        m_fd = fd;
        if (sercomm_os::QueuedInput(fd) > 0) return sercomm_os::Wait::Ready;
        const TimePoint end = m_now + std::chrono::milliseconds(timeoutMs);
        if (m_started && m_sent * m_every < m_span && m_start + m_sent * m_every <= end) {
            AdvanceTo(m_start + m_sent * m_every);
            return sercomm_os::Wait::Ready;
        }
        AdvanceTo(end);
        return sercomm_os::Wait::TimedOut;
    }
    void BytesSent(unsigned long) override
    {
        if (m_started) return;
        m_started = true;
        m_start = m_now;
    }

    // The time since the host's first bytes.
    long long SinceRequestMs() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(m_now - m_start).count();
    }

private:
    // Puts every byte due by then onto the line and waits, in real time, until
    // the host's port holds them.
    void AdvanceTo(TimePoint then)
    {
        m_now = std::max(m_now, then);
        if (!m_started) return;
        const long queued = m_fd >= 0 ? sercomm_os::QueuedInput(m_fd) : 0;
        long written = 0;
        while (m_sent * m_every < m_span && m_start + m_sent * m_every <= m_now) {
            ASSERT_EQ(write(m_line.MasterFd(), "a", 1), 1);
            ++m_sent;
            ++written;
        }
        if (written == 0 || m_fd < 0) return;
        const auto bound = std::chrono::steady_clock::now() + 5s;
        while (sercomm_os::QueuedInput(m_fd) < queued + written && std::chrono::steady_clock::now() < bound)
            std::this_thread::sleep_for(100us);
    }

    devsim::PseudoTerminal& m_line;
    const std::chrono::milliseconds m_every;
    const std::chrono::milliseconds m_span;
    CDeviceClock* m_previous = nullptr;
    TimePoint m_now = std::chrono::steady_clock::now();
    TimePoint m_start{};
    bool m_started = false;
    long long m_sent = 0;
    int m_fd = -1;
};

}  // namespace

// A device that trickles for 20 s and then falls silent: the extension
// of 50 ms a chunk keeps a slow line's table coming, but once the trickle has
// stopped, a line silent for the caller's limit ends the wait. Bytes spaced
// wider than a poll's worth of extension run the extended limit out first.
TEST(MenuTransportTrickle, ALineSilentForTheLimitEndsTheExchangeAfterATrickle)
{
    struct Case {
        std::chrono::milliseconds every;
        long long endsAfterMs;  // since the frame went out, within a poll
        int bytesKept;          // of those that came, at most the 450 a failure keeps
    };
    const Case cases[] = {
        {5ms, 19995 + 1000, CDevice::kFailedReplyKept},  // the last byte, then the limit of silence
        // Each byte adds 50 ms to the limit while 60 ms pass: the limit runs out
        // 50 ms after the 101st byte (at 6000 ms), whatever the trickle does.
        {60ms, 6050, 101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.every.count());
        devsim::PseudoTerminal line;
        CSerComm port;
        ASSERT_EQ(port.Open(CString((line.TerminalPath() + ":115200,N,8,1").c_str())), 0);
        CDevice device;
        device.SetSerComm(&port);
        g_bEscapeAbort = 0;
        TrickleClock clock(line, c.every, 20s);
        CString reply;
        EXPECT_FALSE(device.SendMenuCommand("trickle?.", reply, 1000));
        EXPECT_GE(clock.SinceRequestMs(), c.endsAfterMs);
        EXPECT_LE(clock.SinceRequestMs(), c.endsAfterMs + 20);
        EXPECT_EQ(reply, CString(std::string(c.bytesKept, 'a').c_str()));
        EXPECT_EQ(device.GetProcessReceivedDataLockSemaphore(), 0);
    }
}

TEST_F(MenuTransportOnPty, AHangUpEndsTheWaitAtOnce)
{
    std::thread hangUp([&] {
        if (sim->Log().WaitFor("slowhang?.", 2s)) {
            sim->SendBytes("ab");
            std::this_thread::sleep_for(100ms);
            sim->HangUp();
        }
    });
    // The exchange stops at the read that finds the port gone: it pumps no
    // more, where one that went on would pump a slice at a time to its limit.
    int pumpsOnTheDeadPort = 0;
    auto previous = SetMessagePump([&] {
        if (port.IsPortGone() || !port.IsOpen()) ++pumpsOnTheDeadPort;
    });
    CString reply;
    EXPECT_FALSE(device.SendMenuCommand("slowhang?.", reply, 3000));
    SetMessagePump(previous);
    hangUp.join();
    EXPECT_EQ(pumpsOnTheDeadPort, 0);
    EXPECT_EQ(std::string(reply), "ab");
    EXPECT_FALSE(port.IsOpen());
    // Back on the device's return.
    sim->Replug();
    EXPECT_TRUE(port.OnPortArrival(sim->HostPath().c_str()));
    EXPECT_TRUE(device.SendMenuCommand("BEPLVL?.", reply, 1000));
}

TEST_F(MenuTransportOnPty, AFailedReplyKeepsItsFirst450Characters)
{
    CString reply;
    EXPECT_FALSE(device.SendMenuCommand("long?.", reply, 900));
    EXPECT_EQ(reply, CString(std::string(450, 'x').c_str()));
}

TEST_F(MenuTransportOnPty, WithTheAbortFlagSetOnePollIsMade)
{
    g_bEscapeAbort = 1;
    int pumps = 0;
    auto previous = SetMessagePump([&] { ++pumps; });
    CString reply;
    EXPECT_FALSE(device.SendMenuCommand("slowabort?.", reply, 1000));
    SetMessagePump(previous);
    EXPECT_EQ(pumps, 1);
    EXPECT_TRUE(sim->Log().WaitFor("slowabort?.", 1s));  // the frame was still written
}

TEST_F(MenuTransportOnPty, WithoutAPortOrWithAClosedOne)
{
    CDevice bare;
    CString reply = "old";
    EXPECT_FALSE(bare.SendMenuCommand("BEPLVL?.", reply, 1000));
    EXPECT_TRUE(reply.IsEmpty());
    EXPECT_FALSE(bare.SendMenuCommandNoReply("mnubep1!"));
    EXPECT_EQ(GetWaitCursorCount(), 0);

    EXPECT_TRUE(device.SendMenuCommandNoReply("mnubep1!"));
    EXPECT_TRUE(sim->Log().WaitFor("mnubep1!", 1s));
    EXPECT_EQ(device.GetProcessReceivedDataLockSemaphore(), 0);

    port.Close();
    EXPECT_TRUE(device.SendMenuCommandNoReply("mnubep1!"));  // the closed port writes nothing
    EXPECT_FALSE(device.SendMenuCommand("BEPLVL?.", reply, 100));
    EXPECT_EQ(device.GetProcessReceivedDataLockSemaphore(), 0);
    // Lowered to 0 it resumed the monitor, which stays idle on the closed port.
    ASSERT_EQ(port.Open(CString((sim->HostPath() + ":9600,N,8,1").c_str())), 0);
}
