// The main frame against the device simulator on a pseudo-terminal: Auto Baud
// Detect with its detection notice and its Retry/Cancel question.
#include <gtest/gtest.h>

#include "app/MainFrame.h"
#include "framework/qt/MessageBox.h"
#include "framework/gui/WindowMessage.h"
#include "resources/ResourceIds.h"
#include "tests/app/shell/MainFrameOnPty.h"
#include "tests/framework/qt/QtTestMain.h"
#include "tools/devsim/DeviceSimulator.h"

namespace {

// Counts the detection notices that reach the frame.
class CountingFrame : public CMainFrame {
public:
    int detected = 0;

protected:
    bool event(QEvent* e) override
    {
        // The base class goes first, and a notice counts only if it reports it handled; one that
        // arrives but is refused leaves the counter alone.
        const bool handled = CMainFrame::event(e);
        if (e->type() == static_cast<QEvent::Type>(WM_DEVICE_DETECTED) && handled) ++detected;
        return handled;
    }
};

using MainFrameOnPty = MainFrameOnPtyFixture<CountingFrame>;

// Takes the successful path through the real command: the port is open when SendCommand returns,
// while the notice and the beep command are waited for with the event loop running.
TEST_F(MainFrameOnPty, AutoBaudDetectFindsTheDeviceAndTheFrameTakesItsNotice)
{
    Start("corded-9600");
    MessageBoxRecorder boxes;
    m_frame->SendCommand(orv::res::ID_AUTO_BAUD_DETECT);
    EXPECT_TRUE(boxes.Calls().empty());
    ASSERT_TRUE(App().m_serComm.IsOpen());
    EXPECT_TRUE(PumpUntil([&] { return m_frame->detected > 0; }));
    // The beep command goes out after the detection, unanswered.
    EXPECT_TRUE(PumpUntil([&] { return m_sim->Received().find("\x16M\rmnubep1!") != std::string::npos; }));

    // The port pane is filled by the idle pass, so one is run by hand before the pane is compared
    // with the port's own settings.
    m_frame->OnIdleUpdate();
    CString settings;
    ASSERT_TRUE(App().m_serComm.GetSettings(settings));
    EXPECT_EQ(FromQString(m_frame->Pane(orv::res::ID_INDICATOR_PORT)->text()), settings);
    // Only the part after the port's name is fixed: the profile's 9600 baud with no parity, 8 data
    // bits and 1 stop bit.
    EXPECT_NE(settings.Find(":9600,N,8,1"), -1);
}

TEST_F(MainFrameOnPty, AutoBaudDetectWithTheDeviceSilentAsksRetryThenCancel)
{
    Start("corded-9600");
    // Stopped after the frame is open, so the port still has a device path but nothing answers on
    // it.
    m_sim->Stop();
    MessageBoxRecorder boxes;
    // The answers are used in order: Retry starts a second attempt, which fails too, and Cancel
    // ends the command. That makes exactly two boxes.
    boxes.Answer(IDRETRY);
    boxes.Answer(IDCANCEL);
    m_frame->OnAutoBaudDetect();
    ASSERT_EQ(boxes.Calls().size(), 2u);
    for (const MessageBoxCall& call : boxes.Calls()) {
        EXPECT_EQ(call.text, "Failed to Connect to Device.\r\nPull the trigger once and retry.");
        EXPECT_EQ(call.caption, "Orvane");
        EXPECT_EQ(call.type, MB_RETRYCANCEL | MB_ICONEXCLAMATION);
    }
    // The beep command follows only a detection, so neither it nor the notice may show up here.
    EXPECT_EQ(m_sim->Received().find("mnubep1!"), std::string::npos);
    EXPECT_EQ(m_frame->detected, 0);
}

}  // namespace
