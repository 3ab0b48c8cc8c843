// The program's start-up and exit against the device simulator on a
// pseudo-terminal, the port named through the settings as "Com1Device".
#include <gtest/gtest.h>

#include <QMainWindow>

#include <filesystem>
#include <memory>

#include <unistd.h>

#include "device/Device.h"
#include "framework/qt/MainWindow.h"
#include "framework/qt/MessageBox.h"
#include "tests/app/shell/ShellFixture.h"
#include "tests/framework/qt/QtTestMain.h"
#include "tools/devsim/DeviceSimulator.h"

namespace {

class StartupOnPty : public ShellFixture {
protected:
    void StartSimulator(const char* profile) {
        devsim::SimulatorOptions options;
        options.linkPath =
            (std::filesystem::temp_directory_path() / ("orv-shell-" + std::to_string(getpid()))).string();
        m_sim = std::make_unique<devsim::DeviceSimulator>(devsim::Profile::LoadNamed(profile), options);
        m_sim->Start();
        CopyDeviceDataFile();
        App().WriteProfileString("Settings", "Com1Device", m_sim->HostPath().c_str());
    }
    void TearDown() override {
        m_app.reset();
        m_sim.reset();
        ShellFixture::TearDown();
    }
    std::unique_ptr<devsim::DeviceSimulator> m_sim;
};

TEST_F(StartupOnPty, SkipAutoDetectOpensAtTheLastRateSilentlyAndExitSavesIt) {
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
    EXPECT_EQ(App().m_nDumpRight, 300);  // no device asked: the stored edge stays
    EXPECT_EQ(m_sim->ReceivedCount(), 0u);  // nothing was sent to the device

    App().WriteProfileInt("Settings", "LastBaudRate", 1200);
    EXPECT_EQ(App().ExitInstance(), 0);
    EXPECT_FALSE(App().m_serComm.IsOpen());
    EXPECT_EQ(App().GetProfileInt("Settings", "LastBaudRate", 0), 19200);
}

}  // namespace
