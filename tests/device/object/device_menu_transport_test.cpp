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
