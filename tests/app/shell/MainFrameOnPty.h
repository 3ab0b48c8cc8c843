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
#include "tests/app/shell/ShellOnPty.h"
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
class MainFrameOnPtyFixture : public ShellOnPty {
protected:
    void Start(const char* profile)
    {
        StartSimulator(devsim::Profile::LoadNamed(profile), "frame");
        UseVirtualClock();
        OpenFrame(m_frame);
    }
    void TearDown() override
    {
        AfxSetMainWnd(nullptr);
        m_frame.reset();
        ShellOnPty::TearDown();
    }

    std::unique_ptr<FRAME> m_frame;
};
