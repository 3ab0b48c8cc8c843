// The tests' virtual clock against a simulator that is slow to answer: a reply
// limit stands still while the device works on the request it has read, as
// the thread of a loaded machine may keep it from answering, and runs in real
// time through a delay that the device itself keeps.
#include <chrono>
#include <thread>

#include "tests/device/pty/DeviceOnPty.h"

using namespace device_pty;

namespace {

// Far beyond the limit, so that a host thread kept waiting on a loaded
// machine still finds the limit run out before the answer in the delay case.
constexpr auto kAnswerTakes = std::chrono::milliseconds(1500);
constexpr DWORD kLimitMs = 100;

class ClockOnPty : public DeviceOnPty {
protected:
    // Whether a menu command is answered within the limit when the device
    // first works (or waits, with delay) for kAnswerTakes.
    bool AnsweredWithin(bool delay)
    {
        Simulate(devsim::Profile::LoadNamed("matrix-115200"), [delay](devsim::DeviceSimulator& s) {
            const devsim::DeviceSimulator::Handler menu = s.HandlerOf(devsim::FrameKind::Menu);
            s.On(devsim::FrameKind::Menu,
                 [menu, delay](devsim::DeviceSimulator& simulator, const devsim::Frame& frame) {
                     if (delay)
                         simulator.Delay(kAnswerTakes);
                     else
                         std::this_thread::sleep_for(kAnswerTakes);  // the thread at work, or not scheduled
                     menu(simulator, frame);
                 });
        });
        if (port.Open(("COM3:" + sim->Device().line.ToText()).c_str()) != 0) {
            ADD_FAILURE() << "the port did not open";
            return false;
        }
        CString reply;
        return device.SendMenuCommand("mnubep1!", reply, kLimitMs);
    }
};

}  // namespace

TEST_F(ClockOnPty, AReplyLimitStandsStillWhileTheDeviceWorksOnTheRequest) { EXPECT_TRUE(AnsweredWithin(false)); }

TEST_F(ClockOnPty, AReplyLimitRunsOutThroughADelayOfTheDevicesOwn) { EXPECT_FALSE(AnsweredWithin(true)); }
