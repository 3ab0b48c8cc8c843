#pragma once
// The device object on a pseudo-terminal named COM3, with a main window that
// counts detection notices and a status window that keeps every text it shows.
// The device's waits run on virtual time: what a silent simulator makes them
// wait passes at once, while its answers still cross the terminal.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QProgressBar>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "device/data/CompatibilityTable.h"
#include "device/data/DeviceName.h"
#include "device/object/Device.h"
#include "device/port/SerComm.h"
#include "framework/qt/MainWindow.h"
#include "framework/qt/MessageBox.h"
#include "framework/gui/WaitCursor.h"
#include "framework/gui/WindowMessage.h"
#include "services/MessagePump.h"
#include "tests/device/DeviceTestSeam.h"
#include "tests/device/OffscreenPty.h"
#include "tests/device/VirtualClock.h"
#include "tools/devsim/DeviceSimulator.h"

namespace device_pty {

inline constexpr int kPort = 3;
// Room for a simulator on a loaded machine where a device is expected to answer;
// silent probes keep the product's wait.
inline constexpr DWORD kAnswerWaitMs = 1500;

class MainWindow : public QWidget {
public:
    int detected = 0;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == static_cast<QEvent::Type>(WM_DEVICE_DETECTED)) {
            ++detected;
            return true;
        }
        return QWidget::event(e);
    }
};

// Texts arrive as window titles; a text shown twice in a row counts once.
class StatusWindow : public QWidget {
public:
    std::vector<std::string> texts;

protected:
    void changeEvent(QEvent* e) override
    {
        if (e->type() == QEvent::WindowTitleChange) texts.push_back(windowTitle().toStdString());
        QWidget::changeEvent(e);
    }
};

// A plain scanner's profile with the given line, status code, revision and
// further [Settings] lines.
inline std::string ProfileText(const std::string& line, const std::string& status, const std::string& revision,
                               const std::string& settings = "")
{
    return "[Device]\nProductName = LS3800\n" + (revision.empty() ? std::string() : "Revision = " + revision + "\n") +
           "LineSettings = " + line + "\nMatrix = 0\nStatusCode = " + status + "\n[Settings]\nMNUBEP = 1\n" + settings;
}

inline std::vector<std::string> Checking(std::initializer_list<long> rates)
{
    std::vector<std::string> texts;
    for (long rate : rates)
        texts.push_back("Checking COM3 at " + std::to_string(rate) + " Baud");
    return texts;
}

// The offscreen application and the device data and compatibility files,
// once for a test suite.
inline void StartDeviceApplication()
{
    offscreen_pty::StartApplication();
    ASSERT_TRUE(CDeviceName::LoadDeviceDataFile(ORV_SOURCE_DIR "/data/QZDevFil.dat"));
    ASSERT_TRUE(DeviceCompatibilityTable().Load(ORV_SOURCE_DIR "/data/QZCompat.dat"));
}

class DeviceOnPty : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StartDeviceApplication(); }
    void SetUp() override
    {
        g_bEscapeAbort = 0;
        AfxSetMainWnd(&mainWindow);
        port.SetPortNumber(kPort);
        device.SetSerComm(&port);
        clock = std::make_unique<device_test::VirtualClock>(&sim);
    }
    void TearDown() override
    {
        clock.reset();
        // The simulator's thread runs handlers over the fixture's members: it
        // ends before they go.
        if (sim) sim->Stop();
        SetMessagePump({});
        AfxSetMainWnd(nullptr);
        g_bEscapeAbort = 0;
        // Every way out of every operation lowers what it raised.
        EXPECT_EQ(device.GetProcessReceivedDataLockSemaphore(), 0);
        EXPECT_EQ(GetWaitCursorCount(), 0);
        EXPECT_FALSE(device.IsBusy());
    }

    std::string LinkPath() const
    {
        return (std::filesystem::temp_directory_path() / ("orv-device-pty-" + std::to_string(getpid()))).string();
    }
    // A simulator for the profile on COM3; before registers extra handlers.
    void Simulate(devsim::Profile profile, const std::function<void(devsim::DeviceSimulator&)>& before = {},
                  devsim::SimulatorOptions options = {})
    {
        options.linkPath = LinkPath();
        sim = std::make_unique<devsim::DeviceSimulator>(std::move(profile), options);
        if (before) before(*sim);
        sim->Start();
        port.SetPortDevice(kPort, sim->HostPath().c_str());
    }
    void Simulate(const std::string& text) { Simulate(devsim::Profile::Parse(text, "test profile")); }
    int DetectedNotices()
    {
        QCoreApplication::sendPostedEvents(&mainWindow);
        return mainWindow.detected;
    }
    CString Settings() const
    {
        CString text;
        port.GetSettings(text);
        return text;
    }
    // Calls fn from the message pump once the status window shows text (once).
    void WhenStatusShows(const std::string& text, std::function<void()> fn)
    {
        auto done = std::make_shared<bool>(false);
        SetMessagePump([this, text, fn, done] {
            if (!*done && !status.texts.empty() && status.texts.back() == text) {
                *done = true;
                fn();
            }
        });
    }

    MessageBoxRecorder boxes;
    MainWindow mainWindow;
    StatusWindow status;
    QProgressBar bar;
    std::unique_ptr<devsim::DeviceSimulator> sim;
    CSerComm port;
    Exposed<CDevice> device;
    std::unique_ptr<device_test::VirtualClock> clock;
};

}  // namespace device_pty
