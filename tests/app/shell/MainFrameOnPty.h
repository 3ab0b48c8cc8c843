#pragma once
// The main frame with the application's port on the device simulator's
// pseudo-terminal: Start() runs the simulator with a profile, points COM1 at
// it, loads the device data file and opens the frame (FRAME, a CMainFrame or
// a test's own kind of it). The device's waits run on virtual time, so a
// silent simulator costs no real waiting.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

#include "app/MainFrame.h"
#include "framework/qt/MainWindow.h"
#include "tests/app/shell/ShellFixture.h"
#include "tests/device/VirtualClock.h"
#include "tests/support/SimulatorOnLink.h"
#include "tools/devsim/DeviceSimulator.h"

// Runs the event loop until done() holds or limitMs have passed.
inline bool PumpUntil(const std::function<bool()>& done, int limitMs = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limitMs) {
        QApplication::processEvents();
        QThread::msleep(2);
    }
    return done();
}

template <class FRAME = CMainFrame>
class MainFrameOnPtyFixture : public ShellFixture {
protected:
    void Start(const char* profile)
    {
        m_sim = test_support::SimulatorOnLink(devsim::Profile::LoadNamed(profile), "frame");
        m_sim->Start();
        m_clock = std::make_unique<device_test::VirtualClock>(&m_sim);
        CopyDeviceDataFile();
        App().WriteProfileString("Settings", "Com1Device", m_sim->HostPath().c_str());
        App().ReadAppPaths();
        App().CreateDevice();
        ASSERT_TRUE(App().LoadDeviceDataFile());
        m_frame = std::make_unique<FRAME>();
        ASSERT_TRUE(m_frame->LoadFrame());
        AfxSetMainWnd(m_frame.get());
    }
    void TearDown() override
    {
        AfxSetMainWnd(nullptr);
        m_frame.reset();
        m_app.reset();
        m_clock.reset();
        m_sim.reset();
        ShellFixture::TearDown();
    }

    std::unique_ptr<devsim::DeviceSimulator> m_sim;
    std::unique_ptr<device_test::VirtualClock> m_clock;
    std::unique_ptr<FRAME> m_frame;
};
