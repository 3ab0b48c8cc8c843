// The program's own application object started up against the device
// simulator on a pseudo-terminal, with nothing put in place of its command
// handler: what the device starts reaches the device object's handler, the
// Command Center made at start-up sends through it, the product families are
// read beside the device data file, and nothing else talks to the device
// while a connection runs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

#include "app/TemplateDocuments.h"
#include "app/CommandCenterDlg.h"
#include "app/MainFrame.h"
#include "app/ScanDataDoc.h"
#include "devcomm/DeviceCommandHandler.h"
#include "devcomm/WireConstants.h"
#include "device/data/CompatibilityTable.h"
#include "device/object/Device.h"
#include "framework/qt/DocTemplate.h"
#include "framework/qt/MessageBox.h"
#include "framework/gui/WindowMessage.h"
#include "services/MessagePump.h"
#include "services/qt/QtMessagePump.h"
#include "resources/ResourceIds.h"
#include "tests/app/shell/ShellFixture.h"
#include "tests/devcomm/FirmwareImages.h"
#include "tests/device/OffscreenPty.h"
#include "tests/device/VirtualClock.h"
#include "tests/framework/qt/QtTestMain.h"
#include "tests/support/SimulatorOnLink.h"
#include "tools/devsim/DeviceSimulator.h"
#include "tools/devsim/SimFirmware.h"
#include "tools/devsim/SimTagCommands.h"
#include "tools/devsim/SimTaggedTransfer.h"

namespace {

class ProgramOnPty : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        InstallQtMessagePump();
    }
    void TearDown() override
    {
        if (m_started) App().ExitInstance();
        m_app.reset();
        m_clock.reset();
        m_commands.reset();
        m_transfer.reset();
        m_sim.reset();
        SetMessagePump({});
        ShellFixture::TearDown();
    }

    // The simulated matrix imager, the program's data files beside it, and a
    // start-up that connects to it for real.
    void StartUp()
    {
        devsim::Profile profile = devsim::Profile::LoadNamed("matrix-app");
        m_sim = test_support::SimulatorOnLink(profile, "program");
        m_transfer = std::make_unique<devsim::SimTaggedTransfer>(*m_sim);
        m_commands = std::make_unique<devsim::SimTagCommands>(*m_sim, *m_transfer);
        m_sim->Start();
        // The connection's short reply limits (the status reply's 100 ms) on a busy machine.
        m_clock = std::make_unique<device_test::VirtualClock>(&m_sim);
        CopyDeviceDataFile();
        ASSERT_TRUE(QFile::copy(QStringLiteral(ORV_SOURCE_DIR "/data/QZCompat.dat"), DataDir() + "/QZCompat.dat"));
        App().WriteProfileString("Settings", "Com1Device", m_sim->HostPath().c_str());
        App().answers = {-1};
        MessageBoxRecorder boxes;
        // A failed connection is not retried (the next would be a scripted failure, and so on for ever).
        boxes.Answer(IDCANCEL);
        ASSERT_TRUE(App().InitInstance());
        m_started = true;
        ASSERT_TRUE(boxes.Calls().empty()) << boxes.Texts()[0];
        ASSERT_TRUE(App().m_serComm.IsOpen());
        // The device-detected notice of the connection.
        QCoreApplication::processEvents();
    }

    CMainFrame* Frame() { return dynamic_cast<CMainFrame*>(App().GetMainFrame()); }
    std::string ScanText()
    {
        auto* document = dynamic_cast<CScanDataDoc*>(App().m_pScanTemplate->GetFirstDocument());
        if (!document) return {};
        return std::string(static_cast<const char*>(document->m_strText), document->m_strText.GetLength());
    }
    static bool Until(const std::function<bool()>& done) { return offscreen_pty::Until(done); }

    std::unique_ptr<devsim::DeviceSimulator> m_sim;
    std::unique_ptr<devsim::SimTaggedTransfer> m_transfer;
    std::unique_ptr<devsim::SimTagCommands> m_commands;
    std::unique_ptr<device_test::VirtualClock> m_clock;
    bool m_started = false;
};

TEST_F(ProgramOnPty, ATaggedCommandOfTheDeviceReachesTheDeviceObjectsHandler)
{
    StartUp();
    HDEVICE_COMMAND_HANDLER* handler = App().m_pDevice->GetCommandHandler();
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(App().InputCommandHandler(), handler);

    // The device sends a decode result and asks for an answer: only the
    // handler's dispatcher, reached through the frame's WM_SERCOMM_DATA, gives it.
    auto answer = std::async(std::launch::async, [this] {
        return m_commands->Start("DECRES", devsim::TextItem("Q", "CID"), "0123456789", 2, true,
                                 std::chrono::seconds(20));
    });
    ASSERT_TRUE(Until([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(answer.get(), wire::ACK);
    // Its two start bytes were echoed; the frame itself was the dispatcher's.
    EXPECT_NE(ScanText().find("[SYN][0xfe]"), std::string::npos) << ScanText();

    // Unsolicited text still reaches the scan window afterwards: the monitor was re-armed.
    m_sim->SendScan("after");
    EXPECT_TRUE(Until([&] { return ScanText().find("after[ CR][ LF]") != std::string::npos; })) << ScanText();
}

TEST_F(ProgramOnPty, TheCommandCenterMadeAtStartUpSendsThroughTheDevicesHandler)
{
    StartUp();
    CCommandCenterDlg* center = App().m_pCommandCenter;
    ASSERT_NE(center, nullptr);
    EXPECT_TRUE(center->IsWindowOpen());
    // Its parent is the scan data window's frame.
    EXPECT_EQ(center->parentWidget(), GetTemplateFrame(App().m_pScanTemplate));

    center->CommandBox()->setEditText(QStringLiteral("REV_QZ?"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(center->CommandBox()->lineEdit(), &enter);
    EXPECT_TRUE(Until([&] { return ScanText().find("40101150-003") != std::string::npos; })) << ScanText();
    EXPECT_NE(m_sim->Received().find("\x16M\rREV_QZ?."), std::string::npos);
}

TEST_F(ProgramOnPty, EscInTheCommandCenterStopsTheReaderAndLeavesItOpen)
{
    StartUp();
    CCommandCenterDlg* center = App().m_pCommandCenter;
    ASSERT_NE(center, nullptr);
    const size_t sent = m_sim->Received().size();
    g_bEscapeAbort = 0;
    // As in the main window with the scan data window active: ESC to the
    // device and the abort byte set.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(center->CommandBox()->lineEdit(), &esc);
    EXPECT_TRUE(center->IsWindowOpen());
    EXPECT_EQ(g_bEscapeAbort, 1);
    EXPECT_TRUE(Until([&] { return m_sim->Received().find('\x1b', sent) != std::string::npos; }));
    g_bEscapeAbort = 0;
}

TEST_F(ProgramOnPty, StartUpReadsTheProductFamiliesBesideTheDeviceDataFile)
{
    // The table is the process's: emptied first (a file that is not there).
    DeviceCompatibilityTable().Load(FromQString(DataDir() + "/none.dat"));
    ASSERT_FALSE(BaseNumbersCompatible("31205370", "31205390"));
    StartUp();
    // A pair of one family, one way only, as the file lists it.
    EXPECT_TRUE(BaseNumbersCompatible("31205370", "31205390"));
    EXPECT_FALSE(BaseNumbersCompatible("31205390", "31205370"));
}

TEST_F(ProgramOnPty, NothingElseTalksToTheDeviceWhileAConnectionRuns)
{
    StartUp();
    CMainFrame* frame = Frame();
    ASSERT_NE(frame, nullptr);
    const std::string before = ScanText();
    const size_t sentBefore = m_sim->Received().size();

    // Bytes announced just before the search starts: the announcement is
    // handled inside the search's waits. So are a second F10 and a command
    // from the Command Center.
    bool sawBusy = false;
    QTimer::singleShot(0, frame, [&] {
        sawBusy = App().DeviceIsBusy();
        frame->SendCommand(orv::res::ID_AUTO_BAUD_DETECT);
        App().m_pCommandCenter->SetCommandText("BEPLVL3!");
        App().m_pCommandCenter->OnSendCommand();
    });
    PostMessage(frame, WM_SERCOMM_DATA, 0, 0);
    MessageBoxRecorder boxes;
    frame->OnAutoBaudDetect();

    ASSERT_TRUE(sawBusy);
    // The search found the device as if alone: no failure box from a second
    // search, no byte of its exchanges taken for scan data, no command in between.
    EXPECT_TRUE(boxes.Calls().empty());
    EXPECT_EQ(ScanText(), before);
    EXPECT_EQ(m_sim->Received().find("BEPLVL3!", sentBefore), std::string::npos);
    ASSERT_TRUE(App().m_serComm.IsOpen());
    EXPECT_TRUE(Until([&] { return m_sim->Received().find("mnubep1!", sentBefore) != std::string::npos; }));

    // Once it is over, the monitor announces again.
    m_sim->SendScan("later");
    EXPECT_TRUE(Until([&] { return ScanText().find("later[ CR][ LF]") != std::string::npos; })) << ScanText();
}

// The scan data window's text after `from`, cut where the window breaks its lines.
std::vector<std::string> Lines(const std::string& text, size_t from)
{
    std::vector<std::string> lines;
    for (size_t at = from; at < text.size();) {
        const size_t end = text.find("\r\n", at);
        lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? text.size() : end + 2;
    }
    return lines;
}

// A firmware load into RAM puts the device's settings back without waiting for
// the answers, and the device scans as soon as the image is in. Before the
// reconnection takes the port, every answer and every scan reaches the scan
// data window whole, and only once. With a wake-up before every command, the
// wake-up drops what it reads into whole: nothing shows cut.
TEST_F(ProgramOnPty, AfterAFirmwareLoadEachAnswerAndScanReachesOneReaderWhole)
{
    StartUp();
    CMainFrame* frame = Frame();
    ASSERT_NE(frame, nullptr);
    const std::string path = (std::filesystem::path(m_root.path().toStdString()) / "ram.moc").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << fwimage::Build({.keywords = {"CORDED"}, .body = 20000});
    App().m_nReconnectionAction = 1;
    const std::vector<std::string> answers = {"ASYSTA0[ACK]!", "232WRD2[ACK]!"};
    constexpr int kScans = 12;

    for (bool wakeEveryCommand : {false, true}) {
        SCOPED_TRACE(wakeEveryCommand ? "wake-up before every command" : "no wake-up");
        App().m_pDevice->GetCommandHandler()->WakeupOnEveryCommand = wakeEveryCommand;
        QObject context;
        std::function<void()> choose = [&] {
            if (auto* dialog = dynamic_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                dialog->selectFile(QString::fromStdString(path));
                static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
                return;
            }
            QTimer::singleShot(5, &context, choose);
        };
        QTimer::singleShot(5, &context, choose);
        const size_t loads = m_sim->Firmware().Loads().size();
        const size_t from = ScanText().size(), sent = m_sim->Received().size();
        std::vector<std::string> scans;  // as the window spells them
        for (int i = 0; i < kScans; ++i)
            scans.push_back("SCAN-" + std::to_string(i) + "-0123456789[ CR][ LF]");
        // As soon as the image is in, on the device's own thread, so the scans are
        // due before the host's next wait for a quiet line begins.
        m_sim->Firmware().AfterNextLoad([&] {
            // From here the device's bytes trickle, so a reader that starts among
            // them finds a message half come.
            devsim::FaultSettings trickle;
            trickle.delayRate = 1;
            trickle.delay = std::chrono::milliseconds(2);
            m_sim->SetFaults(trickle);
            for (int i = 0; i < kScans; ++i)
                m_sim->SendScan("SCAN-" + std::to_string(i) + "-0123456789");
        });
        MessageBoxRecorder boxes;
        frame->SendCommand(orv::res::ID_LOAD_FIRMWARE_RAM);
        m_sim->SetFaults({});
        ASSERT_EQ(m_sim->Firmware().Loads().size(), loads + 1);
        EXPECT_EQ(m_sim->Firmware().Loads().back().target, "NEWAPPRAM");
        EXPECT_EQ(boxes.Texts(), (std::vector<CString>{"Successfully flashed "}));
        // The command has reconnected: the answers and the scans were taken before.
        EXPECT_NE(m_sim->Received().find("mnubep1!", sent), std::string::npos);
        QCoreApplication::processEvents();

        // Without a wake-up every one reaches the window; a wake-up may drop some, whole.
        const std::vector<std::string> lines = Lines(ScanText(), from);
        for (const std::vector<std::string>* messages : {&std::as_const(scans), &answers})
            for (const std::string& message : *messages) {
                const auto seen = std::count(lines.begin(), lines.end(), message);
                if (wakeEveryCommand)
                    EXPECT_LE(seen, 1) << message << "\n" << ScanText().substr(from);
                else
                    EXPECT_EQ(seen, 1) << message << "\n" << ScanText().substr(from);
            }
        for (const std::string& line : lines) {
            const bool whole = std::find(scans.begin(), scans.end(), line) != scans.end() ||
                               std::find(answers.begin(), answers.end(), line) != answers.end();
            EXPECT_TRUE(whole) << "[" << line << "] in\n" << ScanText().substr(from);
        }
    }
}

}  // namespace
