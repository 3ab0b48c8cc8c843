// The program's start-up and exit against the device simulator on a
// pseudo-terminal, the port named through the settings as "Com1Device".
#include <gtest/gtest.h>

#include <QMainWindow>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "device/object/Device.h"
#include "device/port/PortLock.h"
#include "framework/qt/MainWindow.h"
#include "framework/qt/MessageBox.h"
#include "framework/gui/WindowMessage.h"
#include "tests/app/shell/ShellOnPty.h"
#include "tests/framework/qt/QtTestMain.h"
#include "tools/devsim/DeviceSimulator.h"

namespace {

class StartupOnPty : public ShellOnPty {
protected:
    void StartSimulator(const char* name)
    {
        devsim::Profile profile = devsim::Profile::LoadNamed(name);
        // The imager's largest picture, asked for after a connection.
        profile.settings.Add("IMGMXX", "659");
        profile.settings.Add("IMGMXY", "494");
        ShellOnPty::StartSimulator(profile, "shell");
        UseVirtualClock();
        PointComOneAtSimulator();
    }
};

TEST_F(StartupOnPty, SkipAutoDetectOpensAtTheLastRateSilentlyAndExitSavesIt)
{
    StartSimulator("corded-9600");
    App().WriteProfileInt("Settings", "SkipAutoDetect", 1);
    App().WriteProfileInt("Settings", "LastBaudRate", 19200);
    App().WriteProfileInt("Settings", "Dump right", 300);
    MessageBoxRecorder boxes;
    ASSERT_TRUE(App().InitInstance());
    EXPECT_TRUE(boxes.Calls().empty());
    EXPECT_EQ(App().connectCalls, 0);
    ASSERT_TRUE(App().m_serComm.IsOpen());
    CString settings;
    ASSERT_TRUE(App().m_serComm.GetSettings(settings));
    EXPECT_EQ(settings, "COM1:19200,N,8,1");
    EXPECT_EQ(App().m_serComm.GetBaudRate(), 19200);
    EXPECT_EQ(App().m_nDumpRight, 300);     // no device asked: the stored edge stays
    EXPECT_EQ(m_sim->ReceivedCount(), 0u);  // nothing was sent to the device

    App().WriteProfileInt("Settings", "LastBaudRate", 1200);
    EXPECT_EQ(App().ExitInstance(), 0);
    EXPECT_FALSE(App().m_serComm.IsOpen());
    EXPECT_EQ(App().GetProfileInt("Settings", "LastBaudRate", 0), 19200);
}

// Counts the device-detected notices that reach the main window.
class DetectedCounter : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == static_cast<QEvent::Type>(WM_DEVICE_DETECTED)) ++count;
        return QObject::eventFilter(watched, event);
    }
};

TEST_F(StartupOnPty, StartsConnectsAtTheDevicesRateAndBeeps)
{
    StartSimulator("matrix-app");
    App().WriteProfileInt("Settings", "LastBaudRate", 9600);  // the device runs at 115200
    App().answers = {-1};                                     // the real connection
    MessageBoxRecorder boxes;
    boxes.Answer(IDCANCEL);  // a failed connection is not retried for ever
    ASSERT_TRUE(App().InitInstance());
    ASSERT_TRUE(boxes.Calls().empty()) << boxes.Texts()[0];
    EXPECT_EQ(App().connectCalls, 1);
    ASSERT_TRUE(App().m_serComm.IsOpen());
    EXPECT_EQ(App().m_serComm.GetBaudRate(), 115200);
    EXPECT_EQ(App().m_nDumpRight, 659);
    EXPECT_EQ(App().m_nDumpBottom, 494);

    DetectedCounter detected;
    App().GetMainFrame()->installEventFilter(&detected);
    QCoreApplication::processEvents();
    EXPECT_EQ(detected.count, 1);
    App().GetMainFrame()->removeEventFilter(&detected);

    // The beep is sent without waiting for its reply.
    for (int i = 0; i < 60 && m_sim->Received().find("mnubep1!") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_NE(m_sim->Received().find("\x16M\rmnubep1!"), std::string::npos);

    EXPECT_EQ(App().ExitInstance(), 0);
    EXPECT_EQ(App().GetProfileInt("Settings", "LastBaudRate", 0), 115200);
}

TEST_F(StartupOnPty, NoAnswerAsksRetryOrCancelWithTheConnectFailureText)
{
    StartSimulator("matrix-app");
    m_sim->Stop();
    App().answers = {-1, -1};
    MessageBoxRecorder boxes;
    boxes.Answer(IDRETRY);
    boxes.Answer(IDCANCEL);
    ASSERT_TRUE(App().InitInstance());  // Cancel goes on without a device
    EXPECT_EQ(App().connectCalls, 2);
    ASSERT_EQ(boxes.Calls().size(), 2u);
    for (const MessageBoxCall& call : boxes.Calls()) {
        EXPECT_STREQ(call.text, "Failed to Connect to Device.\r\nPull the trigger once and retry.");
        EXPECT_STREQ(call.caption, "Orvane");
        EXPECT_EQ(call.type, MB_RETRYCANCEL | MB_ICONEXCLAMATION);
    }
    EXPECT_FALSE(App().m_serComm.IsOpen());
    EXPECT_EQ(App().m_nDumpRight, 640);
    App().ExitInstance();
}

TEST_F(StartupOnPty, APortAnotherProgramHoldsIsSaidOnceByTheHolder)
{
    StartSimulator("corded-9600");
    // Another program's lock on the device, as minicom writes it: its process id in ten characters.
    const pid_t holder = fork();
    if (holder == 0) {
        execlp("sleep", "sleep", "600", static_cast<char*>(nullptr));
        _exit(127);
    }
    const std::string lock = port_lock::LockFileFor(m_sim->TerminalPath());
    char text[16];
    std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(holder));
    std::ofstream(lock) << text;

    App().answers = {-1, -1};
    MessageBoxRecorder boxes;
    boxes.Answer(IDRETRY);
    boxes.Answer(IDCANCEL);
    ASSERT_TRUE(App().InitInstance());
    // One question for each search, naming the holder, and none of the port's own before it.
    ASSERT_EQ(boxes.Calls().size(), 2u) << boxes.Texts()[0];
    for (const MessageBoxCall& call : boxes.Calls()) {
        EXPECT_EQ(std::string(call.text), "COM1 (" + m_sim->HostPath() + ") is in use by sleep (process " +
                                              std::to_string(holder) + ").\r\nClose that program, then retry.");
        EXPECT_EQ(call.type, MB_RETRYCANCEL | MB_ICONEXCLAMATION);
    }
    EXPECT_FALSE(App().m_serComm.IsOpen());
    EXPECT_EQ(m_sim->ReceivedCount(), 0u);
    App().ExitInstance();
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    std::filesystem::remove(lock);
}

}  // namespace
