// The chosen port stays with its device, in a private /dev (a folder the port
// list is pointed at) with simulated USB adapters behind by-id links: COM2
// chosen in Preferences is the same scanner after a third adapter is plugged
// in and the program restarts; once that scanner is gone, the start-up says so
// by its name and sends nothing to the adapters the user did not choose.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/MainFrame.h"
#include "app/PreferencesDlg.h"
#include "device/port/PortList.h"
#include "framework/qt/MainWindow.h"
#include "framework/qt/MessageBox.h"
#include "resources/ResourceIds.h"
#include "services/MessagePump.h"
#include "services/qt/QtShellServices.h"
#include "tests/app/shell/MainFrameOnPty.h"
#include "tests/device/VirtualClock.h"
#include "tests/framework/qt/QtTestMain.h"
#include "tools/devsim/DeviceSimulator.h"

namespace fs = std::filesystem;

namespace {

class PortChoice : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        InstallQtShellServices();
        // A folder named in another language, as a home folder may be: the names stay whole.
        m_dev = fs::path(DataDir().toStdString()).parent_path() / "Geräte";
        fs::create_directories(m_dev / "serial" / "by-id");
        SetPortFolder(m_dev.string());
        CopyDeviceDataFile();
    }
    void TearDown() override
    {
        SetMessagePump({});
        AfxSetMainWnd(nullptr);
        m_frame.reset();
        m_app.reset();
        m_clock.reset();
        for (auto& sim : m_sims)
            sim.reset();
        SetPortFolder("");
        ShellFixture::TearDown();
    }
    // A simulated adapter: its kernel name in the folder and its by-id link.
    void PlugIn(int index, const char* kernel, const char* byId, const char* profile)
    {
        auto& sim = m_sims[static_cast<size_t>(index)];
        sim = std::make_unique<devsim::DeviceSimulator>(devsim::Profile::LoadNamed(profile));
        sim->Start();
        fs::create_symlink(sim->TerminalPath(), m_dev / kernel);
        fs::create_symlink(std::string("../../") + kernel, m_dev / "serial" / "by-id" / byId);
    }
    void Unplug(const char* kernel, const char* byId)
    {
        fs::remove(m_dev / kernel);
        fs::remove(m_dev / "serial" / "by-id" / byId);
    }
    std::string ById(const char* name) const { return (m_dev / "serial" / "by-id" / name).string(); }
    // A new run of the program on the same settings.
    void Restart()
    {
        m_app.reset();
        App().answers = {-1, -1};  // the real connection
    }

    // Runs File > Preferences on a new main frame, chooses entry index of the
    // port list and presses OK; the list's entries as shown.
    std::vector<std::string> ChooseInPreferences(int index)
    {
        App().ReadAppPaths();
        App().CreateDevice();
        EXPECT_TRUE(App().LoadDeviceDataFile());
        App().ReadSettings();
        m_frame = std::make_unique<CMainFrame>();
        EXPECT_TRUE(m_frame->LoadFrame());
        AfxSetMainWnd(m_frame.get());
        std::vector<std::string> entries;
        QTimer::singleShot(0, [&] {
            auto* d = dynamic_cast<CPreferencesDlg*>(QApplication::activeModalWidget());
            if (!d) return;
            auto* ports = qobject_cast<QComboBox*>(d->GetDlgItem(CPreferencesDlg::IDC_PORT_LIST));
            for (int i = 0; i < ports->count(); ++i)
                entries.push_back(ports->itemText(i).toStdString());
            ports->setCurrentIndex(index);
            d->OnOK();
        });
        m_frame->SendCommand(orv::res::ID_FILE_PREFERENCES);
        return entries;
    }

    fs::path m_dev;
    std::unique_ptr<devsim::DeviceSimulator> m_sims[3];
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<device_test::VirtualClock> m_clock;
};

constexpr const char* kImager = "usb-Maker_Imager_A1-if00-port0";
constexpr const char* kScanner = "usb-Maker_Scanner_B2-if00-port0";
constexpr const char* kReader = "usb-Maker_Reader_C3-if00-port0";

}  // namespace

TEST_F(PortChoice, TheChosenPortStaysWithItsDeviceAndAGoneDeviceIsSaidByName)
{
    PlugIn(0, "ttyUSB0", kImager, "matrix-app");
    PlugIn(1, "ttyUSB1", kScanner, "corded-9600");
    m_clock = std::make_unique<device_test::VirtualClock>(&m_sims[1]);
    App().WriteProfileString("Settings", "Com1Device", nullptr);  // a fresh install names no device

    // Preferences lists both by their stable names; COM2 is the scanner.
    EXPECT_EQ(ChooseInPreferences(1), (std::vector<std::string>{"COM1  " + ById(kImager), "COM2  " + ById(kScanner)}));
    EXPECT_EQ(App().GetProfileInt("Settings", "Com Port", 0), 2);
    EXPECT_EQ(App().GetProfilePath("Settings", "Com2Device"), ById(kScanner).c_str());
    ASSERT_TRUE(App().m_serComm.IsOpen());
    EXPECT_EQ(m_sims[0]->ReceivedCount(), 0u);
    EXPECT_NE(m_sims[1]->Received().find("mnubep1!"), std::string::npos);
    AfxSetMainWnd(nullptr);
    m_frame.reset();

    // A third adapter whose name sorts between them: it is the list's second entry now.
    PlugIn(2, "ttyUSB2", kReader, "matrix-app");
    size_t heard = m_sims[1]->Received().size();
    Restart();
    {
        MessageBoxRecorder boxes;
        boxes.Answer(IDCANCEL);
        ASSERT_TRUE(App().InitInstance());
        EXPECT_TRUE(boxes.Calls().empty()) << boxes.Texts()[0];
        ASSERT_TRUE(App().m_serComm.IsOpen());
        EXPECT_EQ(App().m_serComm.GetDevicePath(), ById(kScanner).c_str());
        EXPECT_NE(m_sims[1]->Received().find("mnubep1!", heard), std::string::npos);
        EXPECT_EQ(m_sims[0]->ReceivedCount(), 0u);
        EXPECT_EQ(m_sims[2]->ReceivedCount(), 0u);
        App().ExitInstance();
    }

    // The scanner unplugged: its name, once, and nothing sent anywhere else.
    Unplug("ttyUSB1", kScanner);
    Restart();
    {
        MessageBoxRecorder boxes;
        boxes.Answer(IDCANCEL);
        ASSERT_TRUE(App().InitInstance());
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(std::string(boxes.Calls()[0].text),
                  "The scanner on COM2 (" + ById(kScanner) +
                      ") is not connected.\r\nConnect it and retry, or choose its port in File > Preferences.");
        EXPECT_EQ(boxes.Calls()[0].type, MB_RETRYCANCEL | MB_ICONEXCLAMATION);
        EXPECT_FALSE(App().m_serComm.IsOpen());
        EXPECT_EQ(m_sims[0]->ReceivedCount(), 0u);
        EXPECT_EQ(m_sims[2]->ReceivedCount(), 0u);
        App().ExitInstance();
    }
}

TEST_F(PortChoice, AnAdapterWhosePlaceANamedDeviceHoldsCanStillBeChosen)
{
    PlugIn(0, "ttyUSB0", kImager, "matrix-app");
    PlugIn(1, "ttyUSB1", kScanner, "corded-9600");
    PlugIn(2, "ttyUSB2", kReader, "corded-9600");
    m_clock = std::make_unique<device_test::VirtualClock>(&m_sims[0]);
    MessageBoxRecorder boxes;
    boxes.Answer(IDCANCEL);
    // COM1 was chosen for the scanner, which lists third, and COM4 for the reader.
    App().WriteProfilePath("Settings", "Com1Device", ById(kScanner).c_str());
    App().WriteProfilePath("Settings", "Com4Device", ById(kReader).c_str());
    App().WriteProfileInt("Settings", "Com Port", 1);
    // The imager's place is taken: it gets a number past every place, which
    // choosing it keeps. The list shows the numbers in order.
    EXPECT_EQ(ChooseInPreferences(2), (std::vector<std::string>{"COM1  " + ById(kScanner), "COM4  " + ById(kReader),
                                                                "COM5  " + ById(kImager)}));
    EXPECT_EQ(App().GetProfileInt("Settings", "Com Port", 0), 5);
    EXPECT_EQ(App().GetProfilePath("Settings", "Com5Device"), ById(kImager).c_str());
    EXPECT_EQ(App().GetProfilePath("Settings", "Com1Device"), ById(kScanner).c_str());
    EXPECT_EQ(App().m_serComm.GetPortDevice(5), ById(kImager).c_str());
    // Connected to at once, and only the imager heard of it.
    EXPECT_TRUE(boxes.Calls().empty());
    EXPECT_NE(m_sims[0]->Received().find("mnubep1!"), std::string::npos);
    EXPECT_EQ(m_sims[1]->ReceivedCount(), 0u);
    EXPECT_EQ(m_sims[2]->ReceivedCount(), 0u);
}
