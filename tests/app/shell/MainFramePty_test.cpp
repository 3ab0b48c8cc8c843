// The main frame against the device simulator on a pseudo-terminal: Auto Baud
// Detect with its detection notice and its Retry/Cancel question.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <filesystem>
#include <functional>
#include <memory>
#include <unistd.h>

#include "app/MainFrame.h"
#include "device/Device.h"
#include "framework/qt/MainWindow.h"
#include "framework/qt/MessageBox.h"
#include "framework/qt/WindowMessage.h"
#include "resources/ResourceIds.h"
#include "tests/app/shell/ShellFixture.h"
#include "tests/framework/qt/QtTestMain.h"
#include "tools/devsim/DeviceSimulator.h"

using namespace std::chrono_literals;

namespace {

bool PumpUntil(const std::function<bool()>& done, int limitMs = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limitMs) {
        QApplication::processEvents();
        QThread::msleep(2);
    }
    return done();
}

// Counts the detection notices that reach the frame.
class CountingFrame : public CMainFrame {
public:
    int detected = 0;

protected:
    bool event(QEvent* e) override {
        const bool handled = CMainFrame::event(e);
        if (e->type() == static_cast<QEvent::Type>(WM_DEVICE_DETECTED) && handled) ++detected;
        return handled;
    }
};

class MainFrameOnPty : public ShellFixture {
protected:
    void Start(const char* profile) {
        devsim::SimulatorOptions options;
        options.linkPath = (std::filesystem::temp_directory_path() / ("orv-frame-" + std::to_string(getpid()))).string();
        m_sim = std::make_unique<devsim::DeviceSimulator>(devsim::Profile::LoadNamed(profile), options);
        m_sim->Start();
        CopyDeviceDataFile();
        App().WriteProfileString("Settings", "Com1Device", m_sim->HostPath().c_str());
        App().ReadAppPaths();
        App().CreateDevice();
        ASSERT_TRUE(App().LoadDeviceDataFile());
        m_frame = std::make_unique<CountingFrame>();
        ASSERT_TRUE(m_frame->LoadFrame());
        AfxSetMainWnd(m_frame.get());
    }
    void TearDown() override {
        AfxSetMainWnd(nullptr);
        m_frame.reset();
        m_app.reset();
        m_sim.reset();
        ShellFixture::TearDown();
    }

    std::unique_ptr<devsim::DeviceSimulator> m_sim;
    std::unique_ptr<CountingFrame> m_frame;
};

TEST_F(MainFrameOnPty, AutoBaudDetectFindsTheDeviceAndTheFrameTakesItsNotice) {
    Start("corded-9600");
    MessageBoxRecorder boxes;
    m_frame->SendCommand(orv::res::ID_AUTO_BAUD_DETECT);
    EXPECT_TRUE(boxes.Calls().empty());
    ASSERT_TRUE(App().m_serComm.IsOpen());
    EXPECT_TRUE(PumpUntil([&] { return m_frame->detected > 0; }));
    // The beep command goes out after the detection, unanswered.
    EXPECT_TRUE(PumpUntil([&] { return m_sim->Received().find("\x16M\rmnubep1!") != std::string::npos; }));

    m_frame->OnIdleUpdate();
    CString settings;
    ASSERT_TRUE(App().m_serComm.GetSettings(settings));
    EXPECT_EQ(FromQString(m_frame->Pane(orv::res::ID_INDICATOR_PORT)->text()), settings);
    EXPECT_NE(settings.Find(":9600,N,8,1"), -1);
}

TEST_F(MainFrameOnPty, AutoBaudDetectWithTheDeviceSilentAsksRetryThenCancel) {
    Start("corded-9600");
    m_sim->Stop();
    MessageBoxRecorder boxes;
    boxes.Answer(IDRETRY);
    boxes.Answer(IDCANCEL);
    m_frame->OnAutoBaudDetect();
    ASSERT_EQ(boxes.Calls().size(), 2u);
    for (const MessageBoxCall& call : boxes.Calls()) {
        EXPECT_EQ(call.text, "Failed to Connect to Device.\r\nPull the trigger once and retry.");
        EXPECT_EQ(call.caption, "Orvane");
        EXPECT_EQ(call.type, MB_RETRYCANCEL | MB_ICONEXCLAMATION);
    }
    EXPECT_EQ(m_sim->Received().find("mnubep1!"), std::string::npos);
    EXPECT_EQ(m_frame->detected, 0);
}

}  // namespace
