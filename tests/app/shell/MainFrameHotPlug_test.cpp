// The main frame against the device simulator on a pseudo-terminal: the
// application's port whose device is pulled and comes back.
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


class MainFrameHotPlug : public ShellFixture {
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
        m_frame = std::make_unique<CMainFrame>();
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
    std::unique_ptr<CMainFrame> m_frame;
};

TEST_F(MainFrameHotPlug, ThePortOfAPulledDeviceReopensWhenItReturns) {
    Start("corded-9600");
    const CString settings = CString((m_sim->HostPath() + ":9600,N,8,1").c_str());
    ASSERT_EQ(App().m_serComm.Open(settings), 0);
    // The frame's idle pass follows the port's device; nothing else runs here.
    PumpUntil([] { return false; }, 2 * CMainFrame::kIdleUpdateMs);
    m_sim->HangUp();
    ASSERT_TRUE(PumpUntil([&] { return !App().m_serComm.IsOpen(); }));
    m_sim->Replug();
    ASSERT_TRUE(PumpUntil([&] { return App().m_serComm.IsOpen(); }));
    CString now;
    App().m_serComm.GetSettings(now);
    EXPECT_EQ(now, settings);
}

}  // namespace
