// The main frame against the device simulator on a pseudo-terminal: the
// application's port whose device is pulled and comes back.
#include <gtest/gtest.h>

#include "app/MainFrame.h"
#include "device/object/Device.h"
#include "tests/app/shell/MainFrameOnPty.h"
#include "tests/framework/qt/QtTestMain.h"
#include "tools/devsim/DeviceSimulator.h"

namespace {

using MainFrameHotPlug = MainFrameOnPtyFixture<>;

TEST_F(MainFrameHotPlug, ThePortOfAPulledDeviceReopensWhenItReturns)
{
    Start("corded-9600");
    const CString settings = CString((m_sim->HostPath() + ":9600,N,8,1").c_str());
    ASSERT_EQ(App().m_serComm.Open(settings), 0);
    // The frame's idle pass follows the port's device; nothing else runs here.
    PumpUntil([] { return false; }, 2 * CMainFrame::kIdleUpdateMs);
    // What a connection leaves in the status bar goes with the device.
    CMainFrame* frame = m_frame.get();
    frame->SetMessageText(CDevice::kConnectedText + settings);
    m_sim->HangUp();
    ASSERT_TRUE(PumpUntil([&] { return !App().m_serComm.IsOpen(); }));
    EXPECT_TRUE(PumpUntil([&] { return frame->MessageText() == "Ready"; })) << frame->MessageText();
    m_sim->Replug();
    ASSERT_TRUE(PumpUntil([&] { return App().m_serComm.IsOpen(); }));
    CString now;
    App().m_serComm.GetSettings(now);
    EXPECT_EQ(now, settings);
}

}  // namespace
