// Loading firmware from the application's imager object against the simulator
// on a pty: the presence check or the rate search, the product's own class made
// from its data-file row, the file prompt with its remembered folder, and the
// Intel-hex flash that leaves the loader holding the file's bytes. The prompt,
// the device chooser and the status window are driven from the event loop.
#include <QApplication>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "device/kinds/ImageDevice.h"
#include "device/ui/ChooseDeviceDlg.h"
#include "device/ui/QZFlashFileDlg.h"
#include "framework/qt/WinApp.h"
#include "services/qt/StatusBoxWindow.h"
#include "tests/device/DeviceTestSeam.h"
#include "tests/device/OffscreenPty.h"
#include "tests/device/pty/DeviceOnPty.h"
#include "tests/device/pty/HexFlashOnPty.h"
#include "tests/framework/TempDir.h"
#include "tools/devsim/PseudoTerminal.h"
#include "tools/devsim/SimConnection.h"
#include "tools/devsim/SimHexLoader.h"

using namespace device_pty;
using offscreen_pty::WhenModal;

namespace {

namespace fs = std::filesystem;

constexpr const char* kSearching = "Searching for Device...";
constexpr const char* kNoDevice = "No Device Detected.  Cancelling Firmware Load.";
constexpr const char* kUnknownDevice = "Unknown Device.  Cancelling Firmware Load.";
constexpr const char* kNoBootCode = "Device does not support boot downloads";

// A product whose row names a class the program does not have.
constexpr const char* kUnknownRow = "9,XT9000 Test Unit,QZ99990001,CNoSuchDevice,N,N,Y,?";

class FirmwareLoadOnPty : public DeviceOnPty {
protected:
    static void SetUpTestSuite()
    {
        DeviceOnPty::SetUpTestSuite();
        // The program's products and one whose class does not exist.
        std::ifstream real(ORV_SOURCE_DIR "/data/QZDevFil.dat", std::ios::binary);
        std::stringstream text;
        text << real.rdbuf() << kUnknownRow << "\r\n";
        static TempDir dataDir;
        const std::string path = dataDir.File("QZDevFil.dat");
        std::ofstream(path, std::ios::binary) << text.str();
        ASSERT_TRUE(CDeviceName::LoadDeviceDataFile(path.c_str()));
    }
    void SetUp() override
    {
        DeviceOnPty::SetUp();
        imager.SetSerComm(&port);
        imager.m_nStatusReplyWaitMs = kAnswerWaitMs;
        app.SetProfileFile(dir.File("profile.ini").c_str());
        fs::create_directories(dir.Path() / "start");
        fs::create_directories(dir.Path() / "firmware");
        qApp->installEventFilter(&shown);
        SetMessagePump([this] { WatchSearch(); });
    }
    void TearDown() override
    {
        qApp->removeEventFilter(&shown);
        EXPECT_EQ(imager.GetProcessReceivedDataLockSemaphore(), 0);
        EXPECT_FALSE(imager.IsBusy());
        DeviceOnPty::TearDown();
    }

    // A loader at line whose switch leads to the fixed 115200 link (status
    // code EEEF), answering as the product of revision.
    void Loader(const std::string& revision, const std::string& line = "9600,N,8,1")
    {
        // The previous simulator goes first: the new one takes over its link name.
        port.Close();
        if (sim) sim->Stop();
        link.reset();
        loader.reset();
        sim.reset();
        Simulate(devsim::Profile::Parse(ProfileText(line, "EEEF", revision), "loader"),
                 [this](devsim::DeviceSimulator& s) {
                     link = std::make_unique<devsim::SimConnection>(s, 115200);
                     loader = std::make_unique<devsim::SimHexLoader>(s);
                 });
        imager.m_DeviceName.ParseIdentification(("QZ" + revision).c_str());
    }
    // Ten 16-byte records from 0x0200 and the end record.
    std::string WriteFirmware(const std::string& name)
    {
        data.clear();
        std::string text;
        for (int r = 0; r < 10; ++r) {
            Bytes record;
            for (int i = 0; i < 16; ++i)
                record.push_back((unsigned char)(r * 37 + i * 11 + 5));
            data.insert(data.end(), record.begin(), record.end());
            text += HexRecord(0, 0x0200 + r * 16, record);
        }
        text += ":00000001FF\r\n";
        const std::string path = (dir.Path() / "firmware" / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // The rates the status window's second line named, in order.
    std::vector<std::string> Probes() const
    {
        std::vector<std::string> probes;
        for (const std::string& line : searchLines)
            if (line.rfind("Checking ", 0) == 0) probes.push_back(line);
        return probes;
    }
    CString FlashDir() const { return app.GetProfileString("Settings", "InitFlashDir"); }

    // The prompt as it opens, then path chosen (or Cancel for an empty one).
    void AnswerPrompt(const std::string& path)
    {
        WhenModal<CQZFlashFileDlg>(context, [this, path](CQZFlashFileDlg* dialog) {
            ++prompts;
            promptTitle = dialog->windowTitle().toStdString();
            promptFolders.push_back(dialog->directory().absolutePath().toStdString());
            promptFilters = dialog->nameFilters().join('|').toStdString();
            if (path.empty()) {
                dialog->reject();
                return;
            }
            dialog->selectFile(QString::fromStdString(path));
            QMetaObject::invokeMethod(dialog, "accept");
        });
    }

    // The load's status window: its second line while the rates are searched.
    void WatchSearch()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = dynamic_cast<CStatusBoxWindow*>(w);
            if (!box || !box->isVisible() || box->GetDlgItemText(IDC_STATUS_LINE1) != kSearching) continue;
            const std::string line = static_cast<const char*>(box->GetDlgItemText(IDC_STATUS_LINE2));
            if (searchLines.empty() || searchLines.back() != line) searchLines.push_back(line);
            if (!escapeAt.empty() && line == escapeAt) g_bEscapeAbort = 1;
        }
    }

    // The first line of every status window at the moment it shows.
    struct ShownStatus : QObject {
        std::vector<std::string> firstLines;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Show)
                if (auto* box = dynamic_cast<CStatusBoxWindow*>(watched))
                    firstLines.push_back(static_cast<const char*>(box->GetDlgItemText(IDC_STATUS_LINE1)));
            return false;
        }
        bool Searched() const
        {
            return std::find(firstLines.begin(), firstLines.end(), kSearching) != firstLines.end();
        }
    };

    TempDir dir;
    CWinApp app{"Orvane"};
    Exposed<CImageDevice> imager;
    std::unique_ptr<devsim::SimConnection> link;
    std::unique_ptr<devsim::SimHexLoader> loader;
    Bytes data;
    QObject context;  // ends the scripted answers with the test
    ShownStatus shown;
    std::vector<std::string> searchLines;
    std::string escapeAt;
    int prompts = 0;
    std::string promptTitle, promptFilters;
    std::vector<std::string> promptFolders;
};

// The imager object hands the load to the product's class, the corded
// scanner's CDevice or the area imager's CImageDevice; a device at another
// rate than the port's is searched for first, with the status window.
TEST_F(FirmwareLoadOnPty, FirmwareIsFlashedThroughTheProductsClass)
{
    struct Case {
        std::string revision, file, line;
        bool searched;
    } cases[] = {
        {"31205370-012", "35370013.hex", "9600,N,8,1", false},
        {"31205380-004", "35380005.hex", "9600,N,8,1", false},
        {"31205370-012", "35370014.hex", "38400,N,8,1", true},
    };
    port.SetRateLimits(-1, 115200);
    app.WriteProfileString("Settings", "InitFlashDir", (dir.Path() / "start").string().c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        shown.firstLines.clear();
        searchLines.clear();
        Loader(c.revision, c.line);
        ASSERT_EQ(port.Open("COM3:9600,N,8,1"), 0);
        const std::string path = WriteFirmware(c.file);
        const int promptsBefore = prompts;
        AnswerPrompt(path);
        boxes.Answer(IDCANCEL);  // a failing record ends the test instead of retrying

        CString message;
        bool reconnect = false;
        EXPECT_TRUE(imager.LoadFirmware(message, 6, &reconnect, true, true));
        EXPECT_EQ(message, CString(("Successfully flashed " + path).c_str()));
        EXPECT_TRUE(reconnect);
        EXPECT_EQ(prompts, promptsBefore + 1);
        EXPECT_TRUE(boxes.Calls().empty());
        EXPECT_EQ(shown.Searched(), c.searched);
        if (c.searched) {
            EXPECT_EQ(Probes(), Checking({115200, 57600, 38400}));
        }
        // The product object switched by the status code it was given: the
        // fixed link, without asking the loader for rates.
        const std::string received = sim->Received();
        EXPECT_NE(received.find("\x16"
                                "A\r"),
                  std::string::npos);
        EXPECT_EQ(received.find("\x16"
                                "G"),
                  std::string::npos);
        EXPECT_TRUE(loader->Completed());
        EXPECT_EQ(loader->Image().base, 0x200u);
        EXPECT_EQ(loader->Image().bytes, data);
        EXPECT_EQ(Settings(), CString("COM3:115200,N,8,1"));
        // The next prompt starts in the chosen file's folder.
        EXPECT_EQ(FlashDir(), CString(((dir.Path() / "firmware").string() + "/").c_str()));
    }
    EXPECT_EQ(promptTitle, "Select File to be Flashed Into Unit");
    const std::string start = (dir.Path() / "start").string(), firmware = (dir.Path() / "firmware").string();
    EXPECT_EQ(promptFolders, (std::vector<std::string>{start, firmware, firmware}));
    EXPECT_EQ(promptFilters, "Intel hex files (*.hex *.HEX)");
}

// Cancel at the prompt: FALSE, no text, the folder setting as it was (or
// still missing), and nothing sent to the loader.
TEST_F(FirmwareLoadOnPty, CancellingThePromptChangesNothing)
{
    Loader("31205370-012");
    ASSERT_EQ(port.Open("COM3:9600,N,8,1"), 0);
    for (const std::string& remembered : {std::string(), (dir.Path() / "start").string() + "/"}) {
        SCOPED_TRACE(remembered);
        if (!remembered.empty()) app.WriteProfileString("Settings", "InitFlashDir", remembered.c_str());
        AnswerPrompt("");
        CString message;
        bool reconnect = false;
        EXPECT_FALSE(imager.LoadFirmware(message, 6, &reconnect, true, true));
        EXPECT_EQ(message, CString());
        EXPECT_TRUE(reconnect);
        EXPECT_EQ(FlashDir(), CString(remembered.c_str()));
        if (!remembered.empty()) {
            EXPECT_EQ(promptFolders.back() + "/", remembered);
        }
    }
    EXPECT_EQ(prompts, 2);
    EXPECT_EQ(loader->Sends(), 0u);
    EXPECT_FALSE(loader->InLoaderMode());
    EXPECT_EQ(Settings(), CString("COM3:9600,N,8,1"));
    EXPECT_FALSE(shown.Searched());
}

// Nothing answers at any rate: both loads end with the same text, after the
// status window showed the search, and no prompt opens.
TEST_F(FirmwareLoadOnPty, NoDeviceOnAnyRate)
{
    devsim::PseudoTerminal nothing(LinkPath());
    port.SetPortDevice(kPort, nothing.HostPath().c_str());
    port.SetRateLimits(-1, 9600);
    imager.m_nStatusReplyWaitMs = 100;  // nothing is expected to answer
    imager.m_DeviceName.ParseIdentification("QZ31205370-012");
    for (bool boot : {false, true}) {
        SCOPED_TRACE(boot ? "boot code" : "firmware");
        searchLines.clear();
        CString message;
        EXPECT_FALSE(boot ? imager.LoadBootCode(message) : imager.LoadFirmware(message));
        EXPECT_EQ(message, CString(kNoDevice));
        EXPECT_EQ(Probes(), Checking({9600, 4800, 2400, 1200, 600, 300}));
    }
    EXPECT_TRUE(shown.Searched());
    EXPECT_EQ(prompts, 0);
    // The window is gone with the load.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(dynamic_cast<CStatusBoxWindow*>(w)) << "a status window outlived its load";
}

// ESC during the search ends a firmware load without a word; a boot-code load
// goes on to the product's class, here the corded scanner's, which has none.
TEST_F(FirmwareLoadOnPty, EscapeWhileSearching)
{
    Simulate(devsim::Profile::LoadNamed("corded-9600"));
    port.SetRateLimits(-1, 38400);
    imager.m_DeviceName.ParseIdentification("QZ31205370-012");
    escapeAt = "Checking COM3 at 38400 Baud";
    for (bool boot : {false, true}) {
        SCOPED_TRACE(boot ? "boot code" : "firmware");
        ASSERT_EQ(port.Open("COM3:19200,N,8,1"), 0);
        g_bEscapeAbort = 0;
        searchLines.clear();
        CString message;
        EXPECT_FALSE(boot ? imager.LoadBootCode(message) : imager.LoadFirmware(message));
        EXPECT_EQ(message, CString(boot ? kNoBootCode : ""));
        EXPECT_NE(std::find(searchLines.begin(), searchLines.end(), escapeAt), searchLines.end());
        EXPECT_EQ(Settings(), CString("COM3:19200,N,8,1"));
    }
    EXPECT_EQ(prompts, 0);

    // A present device of the base class asked for boot code.
    g_bEscapeAbort = 0;
    escapeAt.clear();
    shown.firstLines.clear();
    ASSERT_EQ(port.Open("COM3:9600,N,8,1"), 0);
    CString message;
    EXPECT_FALSE(imager.LoadBootCode(message));
    EXPECT_EQ(message, CString(kNoBootCode));
    EXPECT_FALSE(shown.Searched());
}

// A row whose class the program does not have: the user is offered the
// products and cancels, and the load ends before any file is asked for.
TEST_F(FirmwareLoadOnPty, UnknownClassEndsTheLoadBeforeThePrompt)
{
    Loader("99990001-001");
    ASSERT_EQ(port.Open("COM3:9600,N,8,1"), 0);
    int chooserShown = 0;
    for (bool boot : {false, true}) {
        SCOPED_TRACE(boot ? "boot code" : "firmware");
        WhenModal<CChooseDeviceDlg>(context, [&chooserShown](CChooseDeviceDlg* chooser) {
            ++chooserShown;
            qobject_cast<QPushButton*>(chooser->GetDlgItem(IDCANCEL))->click();
        });
        CString message;
        EXPECT_FALSE(boot ? imager.LoadBootCode(message) : imager.LoadFirmware(message));
        EXPECT_EQ(message, CString(kUnknownDevice));
    }
    EXPECT_EQ(chooserShown, 2);
    EXPECT_EQ(prompts, 0);
    EXPECT_EQ(loader->Sends(), 0u);
    EXPECT_FALSE(loader->InLoaderMode());
    EXPECT_EQ(Settings(), CString("COM3:9600,N,8,1"));
}

// The device object's own operation without a port.
TEST_F(FirmwareLoadOnPty, SelectingWithoutAPort)
{
    CDevice portless;
    CString message;
    bool reconnect = false;
    EXPECT_FALSE(portless.SelectAndFlashFirmware(message, 6, &reconnect, true, true));
    EXPECT_EQ(message, CString("Failed to flash file into device\r\nUnable to open the comm port"));
    EXPECT_FALSE(reconnect);
    EXPECT_EQ(prompts, 0);
}

}  // namespace
