// Firmware loads from the main frame against the device simulator on a
// pseudo-terminal while the device reads bar codes: the scans sent around a
// load reach the scan data window or the status line says truly that they did
// not, and a device that is pulled and plugged in again around a load has its
// port opened again by the hot-plug watcher.
#include <gtest/gtest.h>

#include <QFileDialog>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/MainFrame.h"
#include "app/ScanDataDoc.h"
#include "device/object/Device.h"
#include "device/ui/DeviceWindows.h"
#include "framework/qt/FileDialog.h"
#include "framework/qt/MessageBox.h"
#include "resources/ResourceIds.h"
#include "services/MessagePump.h"
#include "services/qt/QtShellServices.h"
#include "tests/app/shell/MainFrameOnPty.h"
#include "tests/devcomm/FirmwareImages.h"
#include "tests/device/OffscreenPty.h"
#include "tests/framework/qt/QtTestMain.h"
#include "tools/devsim/DeviceSimulator.h"
#include "tools/devsim/FaultInjector.h"
#include "tools/devsim/SimFirmware.h"

using namespace orv::res;
using namespace std::chrono_literals;
using offscreen_pty::WhenModal;
namespace fs = std::filesystem;

namespace {

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class FirmwareLoadScans : public MainFrameOnPtyFixture<> {
protected:
    void SetUp() override
    {
        MainFrameOnPtyFixture<>::SetUp();
        InstallQtShellServices();
        InstallDeviceWindows();
    }
    void TearDown() override
    {
        if (m_sender.joinable()) m_sender.join();
        SetMessageBoxHandler({});
        SetMessagePump({});
        if (m_frame) App().m_serComm.StartNotification(nullptr);
        MainFrameOnPtyFixture<>::TearDown();
    }

    // The matrix imager connected, the scan window open and what the device
    // sends unasked reaching the frame, as in the program.
    void StartConnected()
    {
        Start("matrix-115200");
        {
            MessageBoxRecorder boxes;
            m_frame->OnAutoBaudDetect();
            ASSERT_TRUE(App().m_serComm.IsOpen());
            ASSERT_TRUE(boxes.Calls().empty());
        }
        ASSERT_NE(App().OpenScanDataWindow(), nullptr);
        App().m_serComm.StartNotification(m_frame.get());
        const std::string path = (fs::path(m_root.path().toStdString()) / "it4600.moc").string();
        std::ofstream(path, std::ios::binary) << fwimage::Build({.keywords = {"CORDED"}, .body = 20000});
        m_image = path;
    }
    // The load's file prompt answered with the image, then whenChosen.
    void ChooseImage(std::function<void()> whenChosen = {})
    {
        WhenModal<QFileDialog>(m_context, [this, whenChosen](QFileDialog* dialog) {
            if (whenChosen) whenChosen();
            dialog->selectFile(QString::fromStdString(m_image));
            static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
        });
    }
    std::string ScanText()
    {
        CDocTemplate* scans = App().m_pScanTemplate;
        auto* document = scans ? dynamic_cast<CScanDataDoc*>(scans->GetFirstDocument()) : nullptr;
        return document ? std::string(static_cast<const char*>(document->m_strText), document->m_strText.GetLength())
                        : std::string();
    }
    // Scans named name-0, name-1, ... every periodMs on a thread of its own, until stop.
    void StreamScans(const std::string& name, int count, std::chrono::milliseconds period)
    {
        if (m_sender.joinable()) m_sender.join();
        m_sender = std::thread([this, name, count, period] {
            for (int i = 0; i < count; ++i) {
                m_sim->SendScan(name + "-" + std::to_string(i) + "-0123456789");
                std::this_thread::sleep_for(period);
            }
        });
    }
    int WholeScans(const std::string& name, int count)
    {
        const std::string text = ScanText();
        int n = 0;
        for (int i = 0; i < count; ++i)
            n += static_cast<int>(Occurrences(text, name + "-" + std::to_string(i) + "-0123456789[ CR][ LF]"));
        return n;
    }
    // The text of the last box the command showed, each box answered Cancel.
    std::string LastBoxOf(UINT command)
    {
        std::vector<CString> texts;
        SetMessageBoxHandler([&](const MessageBoxCall& call) {
            texts.push_back(call.text);
            return IDCANCEL;
        });
        EXPECT_TRUE(m_frame->SendCommand(command));
        SetMessageBoxHandler({});
        return texts.empty() ? std::string() : std::string(texts.back());
    }
    // Every status text the frame shows while fn runs.
    std::vector<std::string> StatusTextsDuring(const std::function<void()>& fn)
    {
        std::vector<std::string> shown;
        const auto previous = SetMessagePump({});
        SetMessagePump([&, previous] {
            if (previous) previous();
            const std::string text(m_frame->MessageText());
            if (shown.empty() || shown.back() != text) shown.push_back(text);
        });
        fn();
        SetMessagePump(previous);
        return shown;
    }

    std::string m_image;
    std::thread m_sender;
    QObject m_context;
};

// Scans stream from the moment the file is chosen, through the load and on
// after "Successfully flashed" while the program finds the device again. The
// device kept its line, so the first check finds it: a scan that falls on the
// check reaches the scan window and the check is asked again; no rate search
// runs. Each scan reaches the window once and whole, or what did not is said,
// with when. (Scans during the load may bury a reply the load needs, and then
// it fails and only their loss is said.)
TEST_F(FirmwareLoadScans, ScansStreamingAroundALoadAreShownOrTheirLossIsSaid)
{
    StartConnected();
    App().m_nReconnectionAction = 1;
    constexpr int kDuring = 5, kAfter = 15;
    const std::string connected = "Connected at COM1:115200,N,8,1";
    for (const UINT command : {ID_LOAD_FIRMWARE_RAM, ID_LOAD_FIRMWARE_ROM}) {
        const std::string during = command == ID_LOAD_FIRMWARE_RAM ? "RAM-load" : "ROM-load";
        const std::string after = command == ID_LOAD_FIRMWARE_RAM ? "RAM-after" : "ROM-after";
        SCOPED_TRACE(during);
        ChooseImage([&] { StreamScans(during, kDuring, 50ms); });
        bool stored = false;
        SetMessageBoxHandler([&](const MessageBoxCall& call) {
            if (call.text.Find("Successfully flashed ") != 0) return IDOK;
            stored = true;
            if (m_sender.joinable()) m_sender.join();
            // The device sends on as the program looks for it, with pauses the
            // program's reader takes for the end of the input.
            StreamScans(after, kAfter, 120ms);
            return IDOK;
        });
        const std::vector<std::string> shown = StatusTextsDuring([&] { EXPECT_TRUE(m_frame->SendCommand(command)); });
        SetMessageBoxHandler({});
        if (m_sender.joinable()) m_sender.join();
        for (const std::string& text : shown)
            EXPECT_NE(text, "Ready");
        const int shownDuring = WholeScans(during, kDuring);
        // No piece of a scan is shown as if it were one.
        EXPECT_EQ(Occurrences(ScanText(), during + "-"), static_cast<size_t>(shownDuring)) << ScanText();
        const std::string status(m_frame->MessageText());
        if (!stored) {
            if (shownDuring < kDuring) {
                EXPECT_EQ(status, CMainFrame::kLoadScanDataLostAlone);
            }
            continue;
        }
        // Found at its line: no search, nor its loss of what the device sends.
        for (const std::string& text : shown)
            EXPECT_EQ(text.find("Checking COM1"), std::string::npos) << text;
        // Each scan after the load reaches the window once and whole, or the
        // status says that scan data went unread while the device was looked for.
        PumpUntil([&] { return WholeScans(after, kAfter) == kAfter; }, 5000);
        const int shownAfter = WholeScans(after, kAfter);
        if (shownAfter < kAfter) {
            EXPECT_NE(status.find("while the device was looked for"), std::string::npos)
                << shownAfter << " of " << kAfter << ": " << status << "\n"
                << ScanText();
        }
        EXPECT_EQ(Occurrences(ScanText(), after + "-"), static_cast<size_t>(shownAfter));
        // What the load's own reads took is said, and only then.
        EXPECT_EQ(status.rfind(connected, 0), 0u) << status;
        if (shownDuring < kDuring) {
            EXPECT_NE(status.find("during the load"), std::string::npos) << shownDuring << " of " << kDuring;
        }
    }
}

// The check after a load, while the device sends a scan just ahead of its
// answer to the status frame: the scan is no answer, it reaches the scan
// window, and the device is found at its line all the same.
TEST_F(FirmwareLoadScans, AScanAheadOfTheChecksAnswerIsReadAndTheDeviceFound)
{
    StartConnected();
    const devsim::DeviceSimulator::Handler answer = m_sim->HandlerOf(devsim::FrameKind::Status);
    auto once = std::make_shared<std::atomic<bool>>(true);
    m_sim->On(devsim::FrameKind::Status, [answer, once](devsim::DeviceSimulator& sim, const devsim::Frame& frame) {
        if (once->exchange(false)) sim.SendScan("SCAN-ahead");
        answer(sim, frame);
    });
    const unsigned long long unreadBefore = App().InputNotRead();
    CString scans;
    EXPECT_TRUE(App().m_pDevice->VerifyDevicePresent([&scans](const CString& bytes) { scans += bytes; }));
    EXPECT_EQ(std::string(scans), "SCAN-ahead\r\n");
    App().ParseReceivedInput(scans);
    EXPECT_EQ(Occurrences(ScanText(), "SCAN-ahead[ CR][ LF]"), 1u) << ScanText();
    EXPECT_EQ(App().InputNotRead(), unreadBefore);
}

// The check's capability series, while the device sends a scan next to one of
// its answers (the wake-up's status reply, a menu reply): the device is found,
// and the scan reaches the scan window whole or is counted as not read.
TEST_F(FirmwareLoadScans, AScanAmidTheChecksCapabilitySeriesIsShownOrCounted)
{
    struct Case {
        const char* name;
        devsim::FrameKind kind;
        std::string startsWith;   // of the frame's text; empty for any
        int nth;                  // the frame of that kind the scan falls on, from 1
        bool ahead;               // sent ahead of the answer, or right after it
        std::string answer = {};  // the device's answer, sent with the scan in one write; empty: its own
        std::string scan = {};    // empty: a scan of its own name
    };
    const std::vector<Case> cases = {
        {"ahead of the wake-up's answer", devsim::FrameKind::Status, "", 2, true},
        // Its one letter is all the wake-up's first read takes.
        {"a one-letter scan ahead of the wake-up's answer", devsim::FrameKind::Status, "", 2, true, {}, "X"},
        {"after the wake-up's answer", devsim::FrameKind::Status, "", 2, false},
        {"ahead of the beeper's answer", devsim::FrameKind::Menu, "MNUBEP0", 1, true},
        {"ahead of the matrix answer", devsim::FrameKind::Menu, "MATCMD", 1, true},
        {"ahead of the scanner list", devsim::FrameKind::Menu, "LSTSCN", 1, true},
        {"ahead of the device type", devsim::FrameKind::NonMenu, "", 1, true},
        {"in one read behind the boot size", devsim::FrameKind::Menu, "MSZBOT", 1, false, "MSZBOT65536\x06."},
    };
    StartConnected();
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string scan = c.scan.empty() ? "SCAN-series-" + std::to_string(i) : c.scan;
        const devsim::DeviceSimulator::Handler answer = m_sim->HandlerOf(c.kind);
        auto seen = std::make_shared<std::atomic<int>>(0);
        m_sim->On(c.kind, [c, answer, seen, scan](devsim::DeviceSimulator& sim, const devsim::Frame& frame) {
            const bool falls = frame.text.rfind(c.startsWith, 0) == 0 && ++*seen == c.nth;
            if (falls && !c.answer.empty()) return sim.SendBytes(c.answer + scan + "\r\n");
            if (falls && c.ahead) sim.SendScan(scan);
            answer(sim, frame);
            if (falls && !c.ahead) sim.SendScan(scan);
        });
        const unsigned long long unreadBefore = App().InputNotRead();
        CString scans;
        EXPECT_TRUE(App().m_pDevice->VerifyDevicePresent([&scans](const CString& bytes) { scans += bytes; }));
        m_sim->On(c.kind, answer);
        App().ParseReceivedInput(scans);
        App().ParseInputUntilQuiet(100);
        EXPECT_GE(seen->load(), c.nth);
        const bool shown = Occurrences(ScanText(), scan + "[ CR][ LF]") == 1;
        EXPECT_TRUE(shown || App().InputNotRead() > unreadBefore) << ScanText();
    }
}

// The menu beep put back on once the device is found (after a load, a search
// or a connection), while the device sends a scan beside the answer: the scan
// reaches the scan window whole and once, and nothing is counted as not read.
TEST_F(FirmwareLoadScans, AScanBesideTheBeepersRestoreIsShown)
{
    struct Case {
        const char* name;
        bool ahead;     // sent ahead of the answer, or right after it
        bool oneWrite;  // with the answer in one write
    };
    const Case cases[] = {
        {"ahead of the answer", true, false},
        {"right after the answer", false, false},
        {"in one write behind the answer", false, true},
    };
    StartConnected();
    const devsim::DeviceSimulator::Handler answer = m_sim->HandlerOf(devsim::FrameKind::Menu);
    const std::string beepOn = "mnubep1";
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string scan = "SCAN-beep-" + std::to_string(i);
        m_sim->On(devsim::FrameKind::Menu,
                  [c, answer, scan, beepOn](devsim::DeviceSimulator& sim, const devsim::Frame& frame) {
                      if (frame.text.rfind(beepOn, 0) != 0) return answer(sim, frame);
                      if (c.oneWrite) return sim.SendBytes(beepOn + "\x06!" + scan + "\r\n");
                      if (c.ahead) sim.SendScan(scan);
                      answer(sim, frame);
                      if (!c.ahead) sim.SendScan(scan);
                  });
        const unsigned long long unreadBefore = App().InputNotRead();
        const size_t answersShown = Occurrences(ScanText(), beepOn);
        App().RestoreMenuBeep();
        m_sim->On(devsim::FrameKind::Menu, answer);
        App().ParseInputUntilQuiet(100);
        EXPECT_EQ(Occurrences(ScanText(), scan + "[ CR][ LF]"), 1u) << ScanText();
        EXPECT_EQ(Occurrences(ScanText(), beepOn), answersShown) << ScanText();
        EXPECT_EQ(App().InputNotRead(), unreadBefore);
    }
}

// A device whose every byte comes late answers no check in time: the load
// finds no device, and what it threw away were the device's own late replies,
// which are no scan data the user missed.
TEST_F(FirmwareLoadScans, ALoadWithNoScanSaysNothingOfLostScans)
{
    StartConnected();
    App().m_nReconnectionAction = 1;
    devsim::FaultSettings faults;
    faults.delayRate = 1;
    faults.delay = 30ms;
    m_sim->SetFaults(faults);
    EXPECT_EQ(LastBoxOf(ID_LOAD_FIRMWARE_RAM), "No Device Detected.  Cancelling Firmware Load.");
    EXPECT_EQ(std::string(m_frame->MessageText()).find("was not read"), std::string::npos) << m_frame->MessageText();
}

// The device hangs up as the load reports success and comes back while the
// program asks whether to retry: the hot-plug watcher opens its port again,
// which answers the question as Retry, and the device is found and read.
TEST_F(FirmwareLoadScans, ADeviceReplugedAfterASuccessfulLoadIsOpenedAndFoundAgain)
{
    StartConnected();
    App().m_nReconnectionAction = 1;
    ChooseImage();
    std::vector<CString> questions;
    bool settledByReturn = false;
    SetMessageBoxHandler([&](const MessageBoxCall& call) {
        if (call.text.Find("Successfully flashed ") == 0) {
            m_sim->HangUp();
            return IDOK;
        }
        questions.push_back(call.text);
        if (!call.answeredWhen) return IDCANCEL;
        m_sim->Replug();
        // The question stays up until the device's return settles it.
        settledByReturn = PumpUntil(call.answeredWhen, 10000);
        return settledByReturn ? call.answer : IDCANCEL;
    });
    EXPECT_TRUE(m_frame->SendCommand(ID_LOAD_FIRMWARE_RAM));
    SetMessageBoxHandler({});
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(settledByReturn);
    ASSERT_TRUE(App().m_serComm.IsOpen());
    EXPECT_EQ(std::string(m_frame->MessageText()), "Connected at COM1:115200,N,8,1");
    m_sim->SendScan("SCAN-back");
    EXPECT_TRUE(PumpUntil([&] { return Occurrences(ScanText(), "SCAN-back[ CR][ LF]") == 1; })) << ScanText();
}

// A device pulled before the load starts: the load finds no device and ends,
// and once the device is plugged in again the watcher opens its port by itself.
TEST_F(FirmwareLoadScans, ADeviceReplugedAfterALoadThatFoundNoneIsOpenedAgain)
{
    StartConnected();
    App().m_nReconnectionAction = 1;
    CString before;
    App().m_serComm.GetSettings(before);
    m_sim->HangUp();
    EXPECT_EQ(LastBoxOf(ID_LOAD_FIRMWARE_ROM), "No Device Detected.  Cancelling Firmware Load.");
    EXPECT_FALSE(App().m_serComm.IsOpen());
    m_sim->Replug();
    ASSERT_TRUE(PumpUntil([&] { return App().m_serComm.IsOpen(); }));
    CString now;
    App().m_serComm.GetSettings(now);
    EXPECT_EQ(now, before);
    m_sim->SendScan("SCAN-back");
    EXPECT_TRUE(PumpUntil([&] { return Occurrences(ScanText(), "SCAN-back[ CR][ LF]") == 1; })) << ScanText();
}

}  // namespace
