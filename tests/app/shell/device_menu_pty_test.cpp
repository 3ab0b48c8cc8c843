// The Device menu's commands from the main frame against the device simulator
// on a pseudo-terminal: what each sends, what the user is told when the device
// does not answer, firmware loads with the reconnection that follows, images
// sent into the device, the boot-mode ESC stream and the customer defaults.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QFileDialog>
#include <QImage>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QRect>
#include <QScreen>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "app/CustomerDefaultsDlg.h"
#include "app/DeviceMenuCommands.h"
#include "app/MainFrame.h"
#include "app/ScanDataDoc.h"
#include "devcomm/DeviceCommandHandler.h"
#include "device/object/Device.h"
#include "framework/qt/FileDialog.h"
#include "framework/qt/MainWindow.h"
#include "framework/qt/MessageBox.h"
#include "resources/ResourceIds.h"
#include "services/MessagePump.h"
#include "device/ui/DeviceWindows.h"
#include "services/qt/QtShellServices.h"
#include "strings/HString.h"
#include "tests/app/shell/MainFrameOnPty.h"
#include "tests/app/shell/OpenShellWindows.h"
#include "tests/devcomm/FirmwareImages.h"
#include "tests/device/OffscreenPty.h"
#include "tests/framework/qt/QtTestMain.h"
#include "tests/support/FifoWriterOnTimeOut.h"
#include "tests/support/SimulatorOnLink.h"
#include "tools/devsim/DeviceSimulator.h"
#include "tools/devsim/ImageShipper.h"
#include "tools/devsim/LineSettings.h"
#include "tools/devsim/SimCapture.h"
#include "tools/devsim/SimFirmware.h"
#include "tools/devsim/SimTagCommands.h"
#include "tools/devsim/SimTaggedTransfer.h"

using namespace orv::res;
using namespace std::chrono_literals;
using offscreen_pty::WhenModal;
namespace fs = std::filesystem;

namespace {

// The scan data window's text; empty while it is closed.
std::string ScanWindowText(CCaptureApp& app)
{
    CDocTemplate* scans = app.m_pScanTemplate;
    auto* document = scans ? dynamic_cast<CScanDataDoc*>(scans->GetFirstDocument()) : nullptr;
    return document ? std::string(static_cast<const char*>(document->m_strText), document->m_strText.GetLength())
                    : std::string();
}

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class DeviceMenuOnPty : public MainFrameOnPtyFixture<CMainFrame> {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // The program's windows and message pump, as it installs them at start-up.
        InstallQtShellServices();
        InstallDeviceWindows();
    }
    void TearDown() override
    {
        SetFileDialogHandler({});
        SetMessagePump({});
        MainFrameOnPtyFixture::TearDown();
    }
    void ReleaseSimulatorSides() override
    {
        m_capture.reset();
        m_tags.reset();
        if (m_sim) m_sim->Stop();
        m_tagged.reset();
    }

    // The simulator with the imager's capture and tagged sides, COM1 on it,
    // the frame made; the port stays closed until Connect.
    void Start(const char* profile) { Start(devsim::Profile::LoadNamed(profile)); }
    void Start(devsim::Profile profile)
    {
        StartSimulator(std::move(profile), "devmenu", [this](devsim::DeviceSimulator& sim) {
            m_tagged = std::make_unique<devsim::SimTaggedTransfer>(sim);
            m_tags = std::make_unique<devsim::SimTagCommands>(sim, *m_tagged);
            m_capture = std::make_unique<devsim::SimCapture>(sim, devsim::LoadNamedPicture("card-64x48.pgm"));
        });
        UseVirtualClock();
        OpenFrame(m_frame);
    }
    void Connect()
    {
        MessageBoxRecorder boxes;
        m_frame->OnAutoBaudDetect();
        ASSERT_TRUE(App().m_serComm.IsOpen());
        ASSERT_TRUE(boxes.Calls().empty()) << boxes.Texts()[0];
        ASSERT_TRUE(Sent("mnubep1!"));
    }
    HDEVICE_COMMAND_HANDLER& Handler() { return *App().m_pDevice->GetCommandHandler(); }
    // Whether the device has heard text since the last Mark.
    bool Sent(const std::string& text)
    {
        return PumpUntil([&] { return m_sim->Received().find(text, m_mark) != std::string::npos; }, 3000);
    }
    void Mark() { m_mark = m_sim->Received().size(); }
    std::string File(const std::string& name, const std::string& bytes)
    {
        const std::string path = (fs::path(m_root.path().toStdString()) / name).string();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return path;
    }
    // Every open prompt answered with path (Cancel for an empty one); the requests seen.
    void AnswerFilePrompts(const std::string& path)
    {
        SetFileDialogHandler([this, path](CFileDialog& dialog) {
            m_prompts.push_back(dialog.m_filters.empty() ? std::string() : std::string(dialog.m_filters[0].pattern));
            m_promptFolders.push_back(std::string(dialog.m_initialDir));
            if (path.empty()) return IDCANCEL;
            dialog.m_fileName = path.c_str();
            return IDOK;
        });
    }

    std::unique_ptr<devsim::SimTaggedTransfer> m_tagged;
    std::unique_ptr<devsim::SimTagCommands> m_tags;
    std::unique_ptr<devsim::SimCapture> m_capture;
    size_t m_mark = 0;
    std::vector<std::string> m_prompts, m_promptFolders;
    QObject m_context;
};

TEST(DeviceMenuDecisions, ReconnectionAfterAFirmwareLoad)
{
    using devicemenu::AfterFirmwareLoad;
    struct Case {
        bool loaded;
        int setting;
        bool asked;
        const char* message;
        bool show, reconnect;
    } cases[] = {
        {true, 1, false, "Successfully flashed ", true, true},
        {true, 1, false, "", false, true},
        {true, 2, true, "done", true, true},
        {true, 2, false, "done", false, false},
        {true, 0, true, "done", false, false},
        {false, 1, true, "Device refused the image", true, false},
        {false, 2, true, "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.loaded << " " << c.setting << " " << c.asked << " " << c.message);
        const auto outcome = AfterFirmwareLoad(c.loaded, c.setting, c.asked, c.message);
        EXPECT_EQ(outcome.showMessage, c.show);
        EXPECT_EQ(outcome.reconnect, c.reconnect);
    }
}

TEST(DeviceMenuDecisions, LargeCenterRegionOfTheLargestPicture)
{
    const auto region = devicemenu::LargeCenterRegion(659, 494);
    EXPECT_EQ((std::vector<int>{region.left, region.top, region.right, region.bottom}),
              (std::vector<int>{82, 61, 575, 432}));
    const auto none = devicemenu::LargeCenterRegion(0, 0);
    EXPECT_EQ((std::vector<int>{none.left, none.top, none.right, none.bottom}), (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(DeviceMenuOnPty, WithNoPortOpenEveryDeviceCommandSaysSoAndSendsNothing)
{
    Start("matrix-115200");
    App().WriteProfileInt("Settings", "AdvancedUserPrivileges", 1);
    const UINT commands[] = {ID_HOLD_POWER,          ID_REMOVE_POWER_HOLD,   ID_SNAPSHOT,
                             ID_CANCEL_SNAPSHOT,     ID_TRIGGER_ON,          ID_TRIGGER_OFF,
                             ID_ENTIRE_IMAGE_REGION, ID_LARGE_CENTER_REGION, ID_REPORT_FIRMWARE_REVISION,
                             ID_SEND_IMAGE,          ID_FORCE_BOOT_MODE,     ID_CUSTOMER_DEFAULT};
    for (UINT id : commands) {
        SCOPED_TRACE(id);
        MessageBoxRecorder boxes;
        EXPECT_TRUE(m_frame->OnCmdMsg(id));
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].text, "No Device Connected");
        EXPECT_EQ(boxes.Calls()[0].type, MB_OK | MB_ICONEXCLAMATION);
    }
    EXPECT_EQ(m_sim->Received(), "");
}

// The menu beep's answer is taken with the connection: an exchange right after
// it, before any event is handled, reads its own reply. Here the privileged
// command's restore step, which sends back the state it was answered first.
TEST_F(DeviceMenuOnPty, AnExchangeRightAfterTheConnectionReadsItsOwnReply)
{
    Start("matrix-115200");
    m_frame->OnAutoBaudDetect();
    ASSERT_TRUE(App().m_serComm.IsOpen());
    Mark();
    HSTRING reply(20, true);
    EXPECT_TRUE(Handler().SendPrivilegedMenuCommand("C39ENA0", &reply, true));
    EXPECT_EQ(m_sim->Received().substr(m_mark), "\x16M\rDDCPRV$!\x16M\rDDCPRV1!\x16M\rC39ENA0@\x16M\rDDCPRV0!");
    std::string stored;
    m_sim->Call([&] { stored = m_sim->Device().Find("C39ENA")->values[0]; });
    EXPECT_EQ(stored, "0");
}

TEST_F(DeviceMenuOnPty, PowerHoldTriggerAndRegionOnAMatrixImager)
{
    Start("matrix-115200");
    Connect();
    MessageBoxRecorder boxes;
    Mark();
    EXPECT_TRUE(m_frame->SendCommand(ID_HOLD_POWER));
    EXPECT_TRUE(Sent("\x16M\rpwr_on1!"));
    EXPECT_TRUE(boxes.Calls().empty());
    EXPECT_TRUE(m_frame->SendCommand(ID_REMOVE_POWER_HOLD));
    EXPECT_TRUE(Sent("\x16M\rpwr_on0!"));
    EXPECT_EQ(boxes.Texts(), (std::vector<CString>{"Cycle power to the unit to turn it off."}));

    Mark();
    EXPECT_TRUE(m_frame->SendCommand(ID_TRIGGER_ON));
    EXPECT_TRUE(Sent("\x16T\r"));
    EXPECT_TRUE(m_frame->SendCommand(ID_TRIGGER_OFF));
    EXPECT_TRUE(Sent("\x16U\r"));

    // The regions follow the device's largest picture (the simulator's 64 x 48).
    EXPECT_TRUE(m_frame->SendCommand(ID_LARGE_CENTER_REGION));
    EXPECT_EQ(App().GetProfileInt("Settings", "Dump left", -1), 8);
    EXPECT_EQ(App().GetProfileInt("Settings", "Dump top", -1), 6);
    EXPECT_EQ(App().GetProfileInt("Settings", "Dump right", -1), 56);
    EXPECT_EQ(App().GetProfileInt("Settings", "Dump bottom", -1), 42);
    EXPECT_EQ(App().m_nDumpRight, 56);
    EXPECT_TRUE(m_frame->SendCommand(ID_ENTIRE_IMAGE_REGION));
    EXPECT_EQ((std::vector<int>{App().m_nDumpLeft, App().m_nDumpTop, App().m_nDumpRight, App().m_nDumpBottom}),
              (std::vector<int>{0, 0, 64, 48}));
    EXPECT_EQ(App().GetProfileInt("Settings", "Dump bottom", -1), 48);
    EXPECT_EQ(boxes.Calls().size(), 1u);

    // A device that stops answering.
    m_sim->SetFaults({.silent = true});
    EXPECT_TRUE(m_frame->SendCommand(ID_HOLD_POWER));
    EXPECT_TRUE(m_frame->SendCommand(ID_REMOVE_POWER_HOLD));
    EXPECT_TRUE(m_frame->SendCommand(ID_ENTIRE_IMAGE_REGION));
    EXPECT_EQ(boxes.Texts(), (std::vector<CString>{"Cycle power to the unit to turn it off.",
                                                   "Unit did not respond to hold power command",
                                                   "Unit did not respond to remove power hold command"}));
    EXPECT_EQ((std::vector<int>{App().m_nDumpLeft, App().m_nDumpTop, App().m_nDumpRight, App().m_nDumpBottom}),
              (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(DeviceMenuOnPty, SnapshotArmsTheCaptureAndCancelDisarmsIt)
{
    Start("matrix-115200");
    Connect();
    MessageBoxRecorder boxes;
    m_frame->OnIdleUpdate();
    QAction* snapshot = m_frame->FindCommandAction(ID_SNAPSHOT);
    QAction* cancel = m_frame->FindCommandAction(ID_CANCEL_SNAPSHOT);
    EXPECT_TRUE(snapshot->isEnabled());
    EXPECT_FALSE(cancel->isEnabled());

    Mark();
    EXPECT_TRUE(m_frame->SendCommand(ID_SNAPSHOT));
    EXPECT_TRUE(Handler().IsCaptureArmed());
    EXPECT_TRUE(Sent("TRGMOD5;TSTAOF!"));
    m_frame->OnIdleUpdate();
    EXPECT_FALSE(snapshot->isEnabled());
    EXPECT_TRUE(cancel->isEnabled());
    EXPECT_TRUE(m_frame->SendCommand(ID_CANCEL_SNAPSHOT));
    EXPECT_FALSE(Handler().IsCaptureArmed());
    m_frame->OnIdleUpdate();
    EXPECT_TRUE(snapshot->isEnabled());
    EXPECT_TRUE(boxes.Calls().empty());

    m_sim->SetFaults({.silent = true});
    EXPECT_TRUE(m_frame->SendCommand(ID_SNAPSHOT));
    EXPECT_EQ(boxes.Texts(), (std::vector<CString>{"Unable to prepare unit for a snapshot"}));
}

TEST_F(DeviceMenuOnPty, CancelSnapshotOnAPlainImagerThatDoesNotAnswer)
{
    Start("imager-plain");
    Connect();
    MessageBoxRecorder boxes;
    // The command itself, as its menu item is disabled with no capture armed.
    EXPECT_TRUE(m_frame->OnCmdMsg(ID_CANCEL_SNAPSHOT));
    EXPECT_TRUE(Sent("IMGABT."));
    EXPECT_TRUE(boxes.Calls().empty());
    m_sim->SetFaults({.silent = true});
    EXPECT_TRUE(m_frame->OnCmdMsg(ID_CANCEL_SNAPSHOT));
    EXPECT_EQ(boxes.Texts(), (std::vector<CString>{"Unit did not respond to cancel image capture command"}));
}

TEST_F(DeviceMenuOnPty, PreviewModeTogglesAndAsksForPictures)
{
    Start("matrix-115200");
    Connect();
    App().m_nPreviewFormat = 8;
    // Switching on identifies the device anew. A device slow enough that the
    // frame's idle updates run inside that identification (as at low rates or
    // on a loaded machine) must not have preview switched off by the answers
    // it has not given yet.
    m_sim->SetFaults({.delayRate = 1, .delay = 3ms});
    EXPECT_TRUE(m_frame->SendCommand(ID_PREVIEW_MODE));
    m_sim->SetFaults({});
    EXPECT_TRUE(Handler().IsPreviewMode());
    EXPECT_TRUE(PumpUntil([&] { return m_capture->PreviewRequests() > 0; }));
    m_frame->OnIdleUpdate();
    EXPECT_TRUE(m_frame->FindCommandAction(ID_PREVIEW_MODE)->isChecked());
    EXPECT_TRUE(m_frame->SendCommand(ID_PREVIEW_MODE));
    EXPECT_FALSE(Handler().IsPreviewMode());
    m_frame->OnIdleUpdate();
    EXPECT_FALSE(m_frame->FindCommandAction(ID_PREVIEW_MODE)->isChecked());
}

TEST_F(DeviceMenuOnPty, RevisionReportShowsBothRevisionsOrSaysItCouldNot)
{
    Start("matrix-115200");
    Connect();
    MessageBoxRecorder boxes;
    EXPECT_TRUE(m_frame->SendCommand(ID_REPORT_FIRMWARE_REVISION));
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, "SW4.10QZ40101150-003");
    EXPECT_EQ(boxes.Calls()[0].caption, "Device Firmware Revision Report");
    EXPECT_EQ(FromQString(m_frame->Pane(0)->text()), CString("Firmware Rev: SW4.10QZ40101150-003"));
}

TEST_F(DeviceMenuOnPty, RevisionReportOfADeviceThatRefusesTheQuestion)
{
    std::string text = "[Device]\nProductName = LS3800\nRevision = 31205370-012\nLineSettings = 9600,N,8,1\n"
                       "StatusCode = CE01\n[Settings]\nMNUBEP = 1\n";
    Start(devsim::Profile::Parse(text, "no-rev-sw"));
    Connect();
    MessageBoxRecorder boxes;
    EXPECT_TRUE(m_frame->SendCommand(ID_REPORT_FIRMWARE_REVISION));
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, "Unable to Determine Device's Firmware Revision");
    EXPECT_EQ(boxes.Calls()[0].caption, "");
}

TEST_F(DeviceMenuOnPty, FirmwareLoadFromTheMenuThenTheReconnection)
{
    Start("matrix-115200");
    Connect();
    const std::string image = fwimage::Build({.keywords = {"CORDED"}, .body = 20000});
    const std::string path = File("it4600.moc", image);
    for (int setting : {1, 0}) {
        SCOPED_TRACE(setting);
        App().m_nReconnectionAction = setting;
        MessageBoxRecorder boxes;
        // The device layer's own prompt, a file dialog of its own kind.
        WhenModal<QFileDialog>(m_context, [path](QFileDialog* dialog) {
            dialog->selectFile(QString::fromStdString(path));
            static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
        });
        const size_t loads = m_sim->Firmware().Loads().size();
        Mark();
        EXPECT_TRUE(m_frame->SendCommand(ID_LOAD_FIRMWARE_ROM));
        ASSERT_TRUE(m_sim->Firmware().WaitForLoads(loads + 1, 5s));
        EXPECT_EQ(m_sim->Firmware().Loads().back().target, "NEWAPP");
        EXPECT_EQ(m_sim->Firmware().Loads().back().transfer.data, image);
        if (setting == 1) {
            // The load's own message, then the connection found again and the beep.
            EXPECT_EQ(boxes.Texts(), (std::vector<CString>{"Successfully flashed "}));
            const std::string after = m_sim->Received().substr(m_mark);
            const size_t load = after.find("N,NEWAPP");
            ASSERT_NE(load, std::string::npos);
            EXPECT_TRUE(Sent("mnubep1!"));
            EXPECT_GT(m_sim->Received().rfind("mnubep1!"), m_mark + load);
        } else {
            EXPECT_TRUE(boxes.Calls().empty());
            PumpUntil([] { return false; }, 300);
            EXPECT_EQ(m_sim->Received().find("mnubep1!", m_mark), std::string::npos);
        }
        EXPECT_TRUE(App().m_serComm.IsOpen());
    }
}

// Scans the device sends the moment a firmware load reports success. A device
// that kept its line is found there at once, and every scan reaches the scan
// window whole. One that restarts at another rate is searched for; meanwhile
// the status line says that scan data is not read, and the connection ends at
// the device's new line.
TEST_F(DeviceMenuOnPty, ScansRightAfterAFirmwareLoadReachTheScanWindowOrTheStatusSaysTheyAreNotRead)
{
    Start("matrix-115200");
    Connect();
    const std::string path = File("it4600.moc", fwimage::Build({.keywords = {"CORDED"}, .body = 20000}));
    App().m_nReconnectionAction = 1;
    ASSERT_NE(App().OpenScanDataWindow(), nullptr);
    // What the device sends unasked reaches the frame, as in the program.
    App().m_serComm.StartNotification(m_frame.get());
    auto scanText = [this] { return ScanWindowText(App()); };
    auto count = Occurrences;
    for (const bool restartsElsewhere : {false, true}) {
        SCOPED_TRACE(restartsElsewhere ? "restarts at 9600" : "keeps its line");
        WhenModal<QFileDialog>(m_context, [path](QFileDialog* dialog) {
            dialog->selectFile(QString::fromStdString(path));
            static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
        });
        const size_t before = count(scanText(), "0123456789");
        const MessageBoxHandler previousBoxes = SetMessageBoxHandler([&](const MessageBoxCall& call) {
            if (call.text.Find("Successfully flashed ") != 0) return IDOK;
            if (restartsElsewhere)
                m_sim->Call([this] { m_sim->Device().line = *devsim::LineSettings::Parse("9600,N,8,1"); });
            else
                for (int i = 0; i < 12; ++i)
                    m_sim->SendScan("SCAN-" + std::to_string(i) + "-0123456789");
            return IDOK;
        });
        std::vector<std::string> shown;
        const auto previousPump = SetMessagePump({});
        SetMessagePump([&, previousPump] {
            if (previousPump) previousPump();
            const std::string text(m_frame->MessageText());
            if (shown.empty() || shown.back() != text) shown.push_back(text);
        });
        Mark();
        EXPECT_TRUE(m_frame->SendCommand(ID_LOAD_FIRMWARE_ROM));
        SetMessagePump(previousPump);
        SetMessageBoxHandler(previousBoxes);

        if (!restartsElsewhere) {
            // Every scan once and whole, and no search.
            ASSERT_TRUE(PumpUntil([&] { return count(scanText(), "0123456789") >= before + 12; })) << scanText();
            for (int i = 0; i < 12; ++i)
                EXPECT_EQ(count(scanText(), "SCAN-" + std::to_string(i) + "-0123456789[ CR][ LF]"), 1u) << i;
            EXPECT_EQ(count(scanText(), "0123456789"), before + 12) << scanText();
            EXPECT_EQ(std::string(m_frame->MessageText()), "Connected at COM1:115200,N,8,1");
            for (const std::string& text : shown)
                EXPECT_EQ(text.find("Checking COM1"), std::string::npos) << text;
        } else {
            EXPECT_NE(std::find(shown.begin(), shown.end(),
                                std::string("Checking COM1 at 921600 Baud") + CMainFrame::kScanDataNotRead),
                      shown.end());
            EXPECT_EQ(std::string(m_frame->MessageText()), "Connected at COM1:9600,N,8,1");
        }
        // Found again, it is read again.
        const std::string after = std::string("SCAN-after-") + (restartsElsewhere ? "1" : "0");
        m_sim->SendScan(after);
        EXPECT_TRUE(PumpUntil([&] { return count(scanText(), after) == 1; })) << scanText();
        EXPECT_TRUE(Sent("mnubep1!"));
    }
    App().m_serComm.StartNotification(nullptr);
}

// Scans the device sends while the load is still putting its settings back,
// and during the reconnection's check: each reaches the scan window once and
// whole, or the status line says that scan data was not read. A load with no
// scan says nothing of the kind.
TEST_F(DeviceMenuOnPty, ScansDuringALoadAndItsReconnectionAreReadOrTheirLossIsShown)
{
    Start("matrix-115200");
    Connect();
    const std::string path = File("it4600.moc", fwimage::Build({.keywords = {"CORDED"}, .body = 20000}));
    ASSERT_NE(App().OpenScanDataWindow(), nullptr);
    App().m_serComm.StartNotification(m_frame.get());
    // When: right after the device acknowledges the store, before the load's
    // restoring commands and the reconnection; or from the moment the file is
    // chosen, one every 30 ms through the load's first exchanges.
    struct Case {
        const char* name;
        int reconnect;
        int scans;
        bool fromTheStart;
    };
    for (const Case& c : {Case{"quiet", 1, 0, false}, Case{"reconnected", 1, 10, false}, Case{"left", 0, 10, false},
                          Case{"started", 1, 10, true}}) {
        SCOPED_TRACE(c.name);
        App().m_nReconnectionAction = c.reconnect;
        auto scan = [&c](int i) { return std::string(c.name) + "-" + std::to_string(i) + "-0123456789"; };
        std::thread sender;
        WhenModal<QFileDialog>(m_context, [&, path](QFileDialog* dialog) {
            if (c.fromTheStart)
                sender = std::thread([&] {
                    for (int i = 0; i < c.scans; ++i) {
                        m_sim->SendScan("SCAN-" + scan(i));
                        std::this_thread::sleep_for(30ms);
                    }
                });
            dialog->selectFile(QString::fromStdString(path));
            static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
        });
        if (!c.fromTheStart)
            m_sim->Firmware().AfterNextLoad([&] {
                for (int i = 0; i < c.scans; ++i)
                    m_sim->SendScan("SCAN-" + scan(i));
            });
        // Scans streaming from the start may bury a reply the load needs, and
        // then it fails: without a reconnection its loss is said alone.
        bool stored = false;
        const MessageBoxHandler previousBoxes = SetMessageBoxHandler([&](const MessageBoxCall& call) {
            stored = stored || call.text.Find("Successfully flashed ") == 0;
            return IDOK;
        });
        EXPECT_TRUE(m_frame->SendCommand(ID_LOAD_FIRMWARE_ROM));
        SetMessageBoxHandler(previousBoxes);
        if (sender.joinable()) sender.join();
        const std::string status(m_frame->MessageText());
        auto whole = [&] {
            int n = 0;
            for (int i = 0; i < c.scans; ++i)
                n += static_cast<int>(Occurrences(ScanWindowText(App()), "SCAN-" + scan(i) + "[ CR][ LF]"));
            return n;
        };
        // What the port had already read reaches the window through its notification.
        PumpUntil([&] { return whole() == c.scans; }, 1500);
        const std::string text = ScanWindowText(App());
        for (int i = 0; i < c.scans; ++i) {
            EXPECT_LE(Occurrences(text, "SCAN-" + scan(i) + "[ CR][ LF]"), 1u) << i;
        }
        // No piece of a scan is shown as if it were one.
        EXPECT_EQ(Occurrences(text, std::string(c.name) + "-"), static_cast<size_t>(whole())) << text;
        const std::string connected = "Connected at COM1:115200,N,8,1";
        if (c.scans == 0) {
            EXPECT_EQ(status, connected);
        } else if (whole() < c.scans && !(c.reconnect && stored)) {
            EXPECT_EQ(status, CMainFrame::kLoadScanDataLostAlone)
                << whole() << " of " << c.scans << " scans reached the scan window";
        } else if (whole() < c.scans) {
            // Said with when they came: during the load, while the device was looked for, or both.
            const std::vector<std::string> said = {connected + CMainFrame::kLoadScanDataLost,
                                                   connected + CMainFrame::kSearchScanDataLost,
                                                   connected + CMainFrame::kLoadAndSearchScanDataLost};
            EXPECT_NE(std::find(said.begin(), said.end(), status), said.end())
                << status << ": " << whole() << " of " << c.scans << " scans reached the scan window";
        }
        // The success box comes only with a reconnection.
        if (c.reconnect && !c.fromTheStart) {
            EXPECT_TRUE(stored);
        }
    }
    App().m_serComm.StartNotification(nullptr);
}

// A scan that arrives while a boot-code load asks for its warnings is left for
// after the load; refused at the first warning, the load ends and the scan
// window reads that scan, and every one after it.
TEST_F(DeviceMenuOnPty, ScansDuringABootCodeWarningReachTheScanWindowOnceItIsRefused)
{
    Start("matrix-115200");
    Connect();
    ASSERT_NE(App().OpenScanDataWindow(), nullptr);
    App().m_serComm.StartNotification(m_frame.get());
    const MessageBoxHandler previousBoxes = SetMessageBoxHandler([this](const MessageBoxCall&) {
        m_sim->SendScan("SCAN-warning");
        // Long enough for the port to announce it while the load is under way.
        PumpUntil([] { return false; }, 300);
        return IDCANCEL;
    });
    EXPECT_TRUE(m_frame->SendCommand(ID_DOWNLOAD_BOOT_CODE));
    SetMessageBoxHandler(previousBoxes);
    EXPECT_TRUE(PumpUntil([&] { return Occurrences(ScanWindowText(App()), "SCAN-warning[ CR][ LF]") == 1; }))
        << ScanWindowText(App());
    m_sim->SendScan("SCAN-later");
    EXPECT_TRUE(PumpUntil([&] { return Occurrences(ScanWindowText(App()), "SCAN-later[ CR][ LF]") == 1; }))
        << ScanWindowText(App());
    App().m_serComm.StartNotification(nullptr);
}

// The load's step progress window opens over the middle of the main window,
// not in the screen's corner (it has no owner of its own), and is gone before
// the program reports the outcome, a refused image as much as a stored one.
TEST_F(DeviceMenuOnPty, TheLoadsProgressWindowOpensOverTheMainWindowAndGoesBeforeTheOutcome)
{
    Start("matrix-115200");
    Connect();
    // The main window over the whole screen, as users keep it.
    m_frame->setGeometry(m_frame->screen()->availableGeometry());
    m_frame->show();
    const std::string path = File("it4600.moc", fwimage::Build({.keywords = {"CORDED"}, .body = 20000}));
    App().m_nReconnectionAction = 1;
    for (bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused" : "stored");
        if (refused) {
            devsim::FirmwareFaults faults;
            faults.nakStoring = true;
            m_sim->Firmware().SetFaults(faults);
        }
        WhenModal<QFileDialog>(m_context, [path](QFileDialog* dialog) {
            dialog->selectFile(QString::fromStdString(path));
            static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
        });
        // Where the window stands while the load runs.
        std::vector<QRect> seen;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &m_context, [&] {
            for (QWidget* window : OpenShellWindows())
                if (dynamic_cast<CStepProgressDlg*>(window)) seen.push_back(window->frameGeometry());
        });
        watch.start(2);
        std::vector<CString> texts;
        std::vector<size_t> openAtBox;
        const MessageBoxHandler previous = SetMessageBoxHandler([&](const MessageBoxCall& call) {
            texts.push_back(call.text);
            openAtBox.push_back(OpenShellWindows().size());
            return IDOK;
        });
        EXPECT_TRUE(m_frame->SendCommand(ID_LOAD_FIRMWARE_ROM));
        SetMessageBoxHandler(previous);
        watch.stop();

        ASSERT_FALSE(seen.empty());
        const QPoint middle = m_frame->frameGeometry().center();
        EXPECT_LE((seen.front().center() - middle).manhattanLength(), 2)
            << seen.front().x() << "," << seen.front().y() << " over " << middle.x() << "," << middle.y();
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts[0], refused ? "Application storage failed" : "Successfully flashed ");
        EXPECT_EQ(openAtBox, std::vector<size_t>(texts.size(), 0));
        EXPECT_TRUE(OpenShellWindows().empty());
    }
}

TEST_F(DeviceMenuOnPty, FirmwareIntoRamOnlyOnAMatrixDevice)
{
    Start("corded-9600");
    Connect();
    MessageBoxRecorder boxes;
    EXPECT_TRUE(m_frame->OnCmdMsg(ID_LOAD_FIRMWARE_RAM));
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, "Not Compatible With Non-Matrix Device");
    EXPECT_EQ(boxes.Calls()[0].type, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_TRUE(m_sim->Firmware().Loads().empty());
}

TEST_F(DeviceMenuOnPty, SendImageSendsBitmapPixelsOrTheJpegFileAsItIs)
{
    Start("matrix-115200");
    Connect();
    App().WriteProfileInt("Settings", "AdvancedUserPrivileges", 1);
    QImage picture(12, 8, QImage::Format_Grayscale8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x)
            picture.setPixel(x, y, qRgb(x * 20, x * 20, x * 20));
    QByteArray bmp, jpeg;
    QBuffer bmpBuffer(&bmp), jpegBuffer(&jpeg);
    bmpBuffer.open(QIODevice::WriteOnly);
    jpegBuffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.convertToFormat(QImage::Format_Indexed8).save(&bmpBuffer, "BMP"));
    ASSERT_TRUE(picture.save(&jpegBuffer, "JPG"));
    const std::string bmpPath = File("card.bmp", bmp.toStdString());
    const std::string jpegPath = File("card.jpg", jpeg.toStdString());
    MessageBoxRecorder boxes;

    AnswerFilePrompts(bmpPath);
    EXPECT_TRUE(m_frame->SendCommand(ID_SEND_IMAGE));
    ASSERT_TRUE(m_tagged->WaitForCommands(1, 5s));
    devsim::TaggedCommand sent = m_tagged->Received().back();
    EXPECT_EQ(sent.name, "IMGSHP");
    EXPECT_EQ(sent.protocol, 3);
    devsim::TagItems items = devsim::ReadTagItems(sent.body);
    ASSERT_TRUE(items.ok);
    EXPECT_EQ(items.Number("F"), 5);
    EXPECT_EQ(items.Number("R"), 11);
    EXPECT_EQ(items.Number("B"), 7);
    std::string pixels;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x)
            pixels += static_cast<char>(x * 20);
    EXPECT_EQ(items.payload, pixels);
    EXPECT_EQ(App().GetProfileString("Settings", "InitImageDir"), CString(m_root.path().toLocal8Bit()));
    ASSERT_EQ(m_prompts.size(), 1u);
    EXPECT_EQ(m_prompts[0], "*.bmp; *.jpg");

    AnswerFilePrompts(jpegPath);
    EXPECT_TRUE(m_frame->SendCommand(ID_SEND_IMAGE));
    ASSERT_TRUE(m_tagged->WaitForCommands(2, 5s));
    sent = m_tagged->Received().back();
    EXPECT_EQ(sent.protocol, 4);
    items = devsim::ReadTagItems(sent.body);
    EXPECT_EQ(items.Number("F"), 6);
    EXPECT_EQ(items.payload, jpeg.toStdString());
    EXPECT_EQ(m_promptFolders.back(), m_root.path().toStdString());

    AnswerFilePrompts(File("notes.txt", "not a picture"));
    EXPECT_TRUE(m_frame->SendCommand(ID_SEND_IMAGE));
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, "Unrecognized image");
    EXPECT_EQ(boxes.Calls()[0].type, MB_OK | MB_ICONSTOP);
    EXPECT_EQ(m_tagged->Received().size(), 2u);

    // What the link cannot carry as one command is not read whole: a sparse
    // file of 10 GB; a file that cannot be read says why, and what is no
    // regular file (a device without an end, a FIFO nobody writes) is not read.
    const std::string sparse = File("huge.bmp", "");
    ASSERT_EQ(truncate(sparse.c_str(), int64_t(10) << 30), 0);
    const std::string missing = m_root.path().toStdString() + "/gone.bmp";
    const std::string fifo = m_root.path().toStdString() + "/pipe.bmp";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string path;
        std::string said;
    } refused[] = {
        {sparse, sparse + " is too large for an image the device can take (more than 8 MB)."},
        {"/dev/zero", "Unable to open /dev/zero.\r\nOperation not supported."},
        {fifo, "Unable to open " + fifo + ".\r\nOperation not supported."},
        {missing, "Unable to open " + missing + ".\r\nNo such file or directory."},
    };
    for (const auto& c : refused) {
        const size_t before = boxes.Calls().size();
        AnswerFilePrompts(c.path);
        FifoWriterOnTimeOut writer(fifo);
        EXPECT_TRUE(m_frame->SendCommand(ID_SEND_IMAGE));
        EXPECT_FALSE(writer.Stop()) << "an open waited for a writer";
        ASSERT_EQ(boxes.Calls().size(), before + 1) << c.path;
        EXPECT_EQ(boxes.Calls()[before].text, c.said.c_str());
        EXPECT_EQ(boxes.Calls()[before].type, MB_OK | MB_ICONEXCLAMATION);
    }
    EXPECT_EQ(m_tagged->Received().size(), 2u);
}

TEST_F(DeviceMenuOnPty, ForceBootModeWritesEscUntilAKeyIsPressed)
{
    Start("matrix-115200");
    Connect();
    App().WriteProfileInt("Settings", "AdvancedUserPrivileges", 1);
    Mark();
    bool boxSeen = false;
    // Once the device has heard a stream of ESC, the user presses a key in the box.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &m_context, [&] {
        if (m_sim->Received().size() < m_mark + 50) return;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible() || window->windowTitle() != "Force Reader To Boot Mode") continue;
            boxSeen = true;
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
            QApplication::sendEvent(window, &press);
        }
    });
    watch.start(20);
    EXPECT_TRUE(m_frame->SendCommand(ID_FORCE_BOOT_MODE));
    EXPECT_TRUE(boxSeen);
    const std::string heard = m_sim->Received().substr(m_mark);
    EXPECT_GE(heard.size(), 50u);
    EXPECT_EQ(heard.find_first_not_of('\x1b'), std::string::npos);
}

TEST_F(DeviceMenuOnPty, CustomerDefaultsGoOutPrivilegedAfterBothWarnings)
{
    Start("matrix-115200");
    Connect();
    App().WriteProfileInt("Settings", "AdvancedUserPrivileges", 1);
    for (bool confirm : {false, true}) {
        SCOPED_TRACE(confirm);
        MessageBoxRecorder boxes;
        boxes.Answer(IDOK);
        boxes.Answer(confirm ? IDOK : IDCANCEL);
        bool shown = false;
        WhenModal<CCustomerDefaultsDlg>(m_context, [&](CCustomerDefaultsDlg* dialog) {
            shown = dialog->windowTitle() == "Dialog";
            auto* text = qobject_cast<QPlainTextEdit*>(dialog->GetDlgItem(CCustomerDefaultsDlg::IDC_COMMAND_TEXT));
            if (text) text->setPlainText("C39ENA0");
            dialog->OnOK();
        });
        Mark();
        EXPECT_TRUE(m_frame->SendCommand(ID_CUSTOMER_DEFAULT));
        EXPECT_TRUE(shown);
        ASSERT_EQ(boxes.Calls().size(), 2u);
        EXPECT_EQ(boxes.Calls()[0].text, CCustomerDefaultsDlg::kWarning);
        EXPECT_EQ(boxes.Calls()[1].text, "Are you sure that you really want to do this?");
        EXPECT_EQ(boxes.Calls()[1].type, MB_OKCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2);
        if (confirm) {
            EXPECT_TRUE(Sent("\x16M\rDDCPRV1!"));
            EXPECT_TRUE(Sent("\x16M\rC39ENA0@"));
            EXPECT_TRUE(Sent("\x16M\rDDCPRV0!")) << m_sim->Received().substr(m_mark);
            std::string stored;
            m_sim->Call([&] { stored = m_sim->Device().Find("C39ENA")->values[0]; });
            EXPECT_EQ(stored, "0");
        } else {
            PumpUntil([] { return false; }, 200);
            EXPECT_EQ(m_sim->Received().find("DDCPRV", m_mark), std::string::npos);
        }
    }
}

}  // namespace
