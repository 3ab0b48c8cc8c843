// Whether the known device is still on the port, identification, the revision
// report, against the device simulator on a pseudo-terminal.
#include <QApplication>
#include <QTimer>

#include <chrono>
#include <future>
#include <thread>

#include "device/ui/WidgetForms.h"
#include "services/qt/StatusBoxWindow.h"
#include "tests/device/pty/DeviceOnPty.h"
#include "tools/devsim/PseudoTerminal.h"

using namespace device_pty;

namespace {

// The presence check's box: seen while the check runs, gone after it.
struct BoxWatch {
    bool seen = false;
    static CStatusBoxWindow* Find()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = dynamic_cast<CStatusBoxWindow*>(w)) return box;
        return nullptr;
    }
    void Install()
    {
        SetMessagePump([this] {
            CStatusBoxWindow* box = Find();
            if (box && box->isVisible() &&
                box->GetDlgItemText(IDC_STATUS_LINE1) == CString("Verifying device present..."))
                seen = true;
        });
    }
};

class PresenceOnPty : public DeviceOnPty {};

}  // namespace

TEST_F(PresenceOnPty, TheKnownIdentityOrOneOfItsFamilyIsPresent)
{
    Simulate(devsim::Profile::LoadNamed("matrix-app"));  // 40101150, IT4600, 115200
    ASSERT_EQ(port.Open("COM3:115200,N,8,1"), 0);
    device.m_nStatusReplyWaitMs = kAnswerWaitMs;
    struct Case {
        const char* base;
        const char* prodID;
        bool present;
    };
    const Case cases[] = {
        {"40101150", "IT4600", true},  {"40101150", "IT46?0", true},  // "?" matches any character
        {"40101150", "IT46", true},                                   // agrees as far as the shorter goes
        {"40101150", "IT4700", false},                                // another product of the same base number
        {"31205380", "", true},   // the area imager takes the matrix imager as its own
        {"40101160", "", false},  // not of its family
    };
    int notices = 0;
    for (const Case& c : cases) {
        device.m_DeviceName.m_BaseNumber = c.base;
        device.m_DeviceName.m_ProdID = c.prodID;
        BoxWatch watch;
        watch.Install();
        EXPECT_EQ(device.VerifyDevicePresent(), c.present ? TRUE : FALSE) << c.base << " " << c.prodID;
        EXPECT_TRUE(watch.seen) << c.base;
        EXPECT_EQ(BoxWatch::Find(), nullptr) << c.base;
        EXPECT_EQ(device.m_nDeviceStatusCode, 0xCE02);
        // Only a present device is identified by the handler, which tells the main window.
        if (c.present) ++notices;
        EXPECT_EQ(DetectedNotices(), notices) << c.base;
        // The check leaves the known identity alone.
        EXPECT_EQ(device.m_DeviceName.m_BaseNumber, CString(c.base));
    }
}

TEST_F(PresenceOnPty, ADeviceWhoseThreadWaitsToRunStillAnswersWithinTheShortWait)
{
    // The simulator's thread held for longer than the status reply's 100 ms, as
    // a busy machine may hold it: the host's frame waits unread at its terminal.
    Simulate(devsim::Profile::LoadNamed("matrix-app"));
    ASSERT_EQ(port.Open("COM3:115200,N,8,1"), 0);
    ASSERT_EQ(device.m_nStatusReplyWaitMs, 100u);
    device.m_DeviceName.m_BaseNumber = "40101150";
    device.m_DeviceName.m_ProdID = "IT4600";
    std::promise<void> held;
    std::thread holder([&] {
        sim->Call([&] {
            held.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
        });
    });
    held.get_future().wait();
    EXPECT_TRUE(device.VerifyDevicePresent());
    holder.join();
    EXPECT_EQ(device.m_nDeviceStatusCode, 0xCE02);
}

TEST_F(PresenceOnPty, WhatCountsAsNotPresent)
{
    // The status answered, but not "rev_qz.": the status code is kept all the same.
    Simulate(ProfileText("9600,N,8,1", "FEFF", ""));
    ASSERT_EQ(port.Open("COM3:9600,N,8,1"), 0);
    device.m_nStatusReplyWaitMs = kAnswerWaitMs;
    device.m_DeviceName.m_BaseNumber = "31205370";
    EXPECT_FALSE(device.VerifyDevicePresent());
    EXPECT_EQ(device.m_nDeviceStatusCode, 0xFEFF);
    EXPECT_EQ(BoxWatch::Find(), nullptr);

    // No answer at all: the early way out destroys the box as well.
    devsim::PseudoTerminal quiet(LinkPath() + "-quiet");
    port.SetPortDevice(kPort, quiet.HostPath().c_str());
    device.m_nStatusReplyWaitMs = 100;
    ASSERT_EQ(port.Open("COM3:9600,N,8,1"), 0);
    EXPECT_FALSE(device.VerifyDevicePresent());
    EXPECT_EQ(BoxWatch::Find(), nullptr);

    // A closed port, and no port.
    port.Close();
    EXPECT_FALSE(device.VerifyDevicePresent());
    CDevice alone;
    EXPECT_FALSE(alone.VerifyDevicePresent());
    EXPECT_EQ(DetectedNotices(), 0);
}

TEST_F(PresenceOnPty, IdentificationFillsIdentityTableAndCts)
{
    Simulate(devsim::Profile::LoadNamed("radio-base"));  // 31205400-021, two tables, a CTS row
    ASSERT_EQ(port.Open("COM3:9600,N,8,1"), 0);
    CString reply;
    ASSERT_TRUE(device.SendMenuCommand("CURTBL1.", reply, 2000));
    // What a previous device left must not stay: its product name above all.
    device.m_DeviceName.m_ProdID = "IT4600";
    device.m_nCurrentTable = 5;

    ASSERT_TRUE(device.IdentifyDevice());
    EXPECT_EQ(device.m_DeviceName.m_BaseNumber, CString("31205400"));
    EXPECT_EQ(device.m_DeviceName.m_Revision, 21);
    EXPECT_EQ(device.m_DeviceName.m_DeviceID, 4);
    EXPECT_TRUE(device.m_DeviceName.m_ProdID.IsEmpty());
    EXPECT_EQ(device.m_nCurrentTable, 1);
    EXPECT_EQ(device.m_bUsesCts, 1);
    // The beeper goes off first; the callers turn it on again.
    const std::string received = sim->Received();
    EXPECT_NE(received.find("\x16M\rmnubep0!"), std::string::npos);
    EXPECT_LT(received.find("mnubep0!"), received.find("CURTBL?."));
    EXPECT_LT(received.find("CURTBL?."), received.find("rev_qz?."));
    // The object's own identification posts nothing; the handler's series does.
    EXPECT_EQ(DetectedNotices(), 0);
}

TEST_F(PresenceOnPty, ADeviceThatDoesNotSayLeavesItToTheUser)
{
    Simulate(ProfileText("9600,N,8,1", "CE01", ""));
    ASSERT_EQ(port.Open("COM3:9600,N,8,1"), 0);

    // The chooser opens; cancelling it fails the identification.
    bool chooserShown = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            chooserShown = true;
            modal->close();
        }
    });
    closer.start(20);
    EXPECT_FALSE(device.IdentifyDevice());
    closer.stop();
    EXPECT_TRUE(chooserShown);

    // With ESC pressed there is no chooser.
    g_bEscapeAbort = 1;
    EXPECT_FALSE(device.IdentifyDevice());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(PresenceOnPty, RevisionReportOfAPresentDeviceAndAfterConnecting)
{
    Simulate(ProfileText("9600,N,8,1", "CE01", "31205370-012", "REV_SW = SW1.02\n"));
    device.m_nStatusReplyWaitMs = kAnswerWaitMs;
    port.SetRateLimits(-1, 9600);

    // Closed port, nothing known: the device is found first.
    CString revision;
    ASSERT_TRUE(DeviceReportFirmwareRevision(device, revision, &status));
    EXPECT_EQ(revision, CString("SW1.02QZ31205370-012"));
    std::vector<std::string> expected = Checking({9600});
    expected.insert(expected.end(), {"Connected at COM3:9600,N,8,1", "Determining device's firmware Revision",
                                     "Firmware Rev: SW1.02QZ31205370-012"});
    EXPECT_EQ(status.texts, expected);

    // Now it is present: no search.
    status.texts.clear();
    revision.Empty();
    ASSERT_TRUE(DeviceReportFirmwareRevision(device, revision, &status));
    EXPECT_EQ(revision, CString("SW1.02QZ31205370-012"));
    EXPECT_EQ(status.texts, (std::vector<std::string>{"Determining device's firmware Revision",
                                                      "Firmware Rev: SW1.02QZ31205370-012"}));
}

TEST_F(PresenceOnPty, RevisionReportFailsWithoutASoftwareRevisionOrADevice)
{
    Simulate(ProfileText("9600,N,8,1", "CE01", "31205370-012"));
    ASSERT_EQ(port.Open("COM3:9600,N,8,1"), 0);
    device.m_nStatusReplyWaitMs = kAnswerWaitMs;
    device.m_DeviceName.m_BaseNumber = "31205370";
    CString revision = "before";
    EXPECT_FALSE(device.ReportFirmwareRevision(revision, nullptr));
    EXPECT_EQ(revision, CString("before"));

    CDevice alone;
    EXPECT_FALSE(DeviceReportFirmwareRevision(alone, revision, &status));
}
