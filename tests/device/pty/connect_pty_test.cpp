// Finding the device on a pseudo-terminal: the rate and framing search, the
// loader's flash link, and the refusals, against the device simulator.
#include <algorithm>
#include <chrono>
#include <memory>

#include "devcomm/DeviceCommandHandler.h"
#include "device/ui/WidgetForms.h"
#include "tests/device/pty/DeviceOnPty.h"
#include "tools/devsim/PseudoTerminal.h"
#include "tools/devsim/SimConnection.h"

using namespace device_pty;

namespace {
class ConnectOnPty : public DeviceOnPty {
protected:
    // The search from maxRate down for a device that answers, each status
    // answer waited for as long as a loaded machine needs; its result.
    int SearchFrom(int maxRate, CString& settings, QWidget* progress)
    {
        port.SetRateLimits(-1, maxRate);
        device.m_nStatusReplyWaitMs = kAnswerWaitMs;
        return DeviceConnect(device, &settings, &status, progress);
    }
};
}  // namespace

TEST_F(ConnectOnPty, SevenBitEvenParityDeviceIsFoundAtNoParityAndIdentified)
{
    Simulate(devsim::Profile::LoadNamed("framed-9600-e7"));
    CString settings;
    EXPECT_EQ(SearchFrom(38400, settings, &bar), 2);
    EXPECT_EQ(settings, CString("COM3:9600,E,7,1"));
    EXPECT_EQ(Settings(), CString("COM3:9600,E,7,1"));
    EXPECT_EQ(port.GetParity(), 'E');
    EXPECT_EQ(port.GetDataBits(), 7);

    std::vector<std::string> expected = Checking({38400, 19200, 9600});
    expected.push_back("Connected at COM3:9600,E,7,1");
    EXPECT_EQ(status.texts, expected);
    EXPECT_EQ(bar.maximum(), 200);
    EXPECT_EQ(bar.value(), 200);

    // Identified twice over: the object's identity and the handler's series,
    // which ends in the one detection notice.
    EXPECT_EQ(device.m_DeviceName.m_BaseNumber, CString("31205370"));
    EXPECT_EQ(device.m_DeviceName.m_Revision, 12);
    EXPECT_EQ(device.m_DeviceName.m_DeviceID, 1);
    // The status as the probe read it: 0x4E 0x01 sent at E,7 read at N,8.
    EXPECT_EQ(device.m_nDeviceStatusCode, 0x4E81);
    EXPECT_EQ(device.m_bUsesCts, 0);
    EXPECT_EQ(DetectedNotices(), 1);
}

TEST_F(ConnectOnPty, EightBitOddParityDeviceIsFoundOnlyAtSpaceParityFromTheMaximumRateDown)
{
    // x = 0xEE has even parity, so the O,8 device's status byte errs at space parity.
    Simulate(ProfileText("38400,O,8,1", "EEEF", "31205380-004"));
    // A command started from the pump while the search runs is refused and
    // changes nothing.
    int nestedConnect = -1;
    BOOL nestedPresence = TRUE;
    WhenStatusShows("Checking COM3 at 57600 Baud", [&] {
        CString other;
        nestedConnect = device.Connect(&other, nullptr);
        nestedPresence = device.VerifyDevicePresent();
    });

    CString settings;
    EXPECT_EQ(SearchFrom(115200, settings, &bar), 2);
    EXPECT_EQ(settings, CString("COM3:38400,O,8,1"));
    EXPECT_EQ(port.GetParity(), 'O');
    EXPECT_EQ(port.GetDataBits(), 8);
    std::vector<std::string> expected = Checking({115200, 57600, 38400});
    expected.push_back("Connected at COM3:38400,O,8,1");
    EXPECT_EQ(status.texts, expected);
    EXPECT_EQ(nestedConnect, 0);
    EXPECT_FALSE(nestedPresence);
    EXPECT_EQ(device.m_DeviceName.m_BaseNumber, CString("31205380"));
    EXPECT_EQ(device.m_nDeviceStatusCode, 0x1FEF);  // x erred at space parity
    EXPECT_EQ(DetectedNotices(), 1);
}

// An O or E reading at space parity is no late answer of a device at no
// parity, so the device is asked at once at the framing read, never at no
// parity again: the host lines it heard at its rate are the two probes' and its own.
TEST_F(ConnectOnPty, AnOddOrEvenReadingAtSpaceParityIsNotAskedAgainAtNoParity)
{
    for (const char* line : {"38400,O,8,1", "38400,E,8,1"}) {
        SCOPED_TRACE(line);
        port.Close();
        sim.reset();
        Simulate(ProfileText(line, "EE01", "31205380-004"));
        CString settings;
        EXPECT_EQ(SearchFrom(38400, settings, nullptr), 2);
        EXPECT_EQ(settings, CString("COM3:") + line);
        std::vector<std::string> heard;
        for (const std::string& entry : sim->Log().Lines())
            if (entry.rfind("host line 38400,", 0) == 0) heard.push_back(entry.substr(10));
        EXPECT_EQ(heard, (std::vector<std::string>{"38400,N,8,1", "38400,S,8,1", line}));
    }
}

// A device whose first status answer comes after the host's wait (a busy host,
// a slow adapter, a device slow to wake) is missed at no parity. At space parity
// every device with ten bits to a character reads as four errors, as a device at
// M,8 does; the connection must still end at the device's own framing.
TEST_F(ConnectOnPty, ADeviceWhoseFirstAnswerComesLateIsStillTakenAtItsOwnFraming)
{
    for (const char* line : {"9600,N,8,1", "9600,E,7,1", "9600,O,7,1", "9600,M,7,1"}) {
        SCOPED_TRACE(line);
        port.Close();
        status.texts.clear();
        Simulate(ProfileText(line, "CE01", "31205370-012"));
        // Past the first wait (100 ms), and within the settling of the next probe,
        // which throws the late answer away.
        devsim::FaultSettings late;
        late.lateAnswers = 1;
        late.lateBy = std::chrono::milliseconds(250);
        sim->SetFaults(late);
        port.SetRateLimits(-1, 9600);
        device.m_nStatusRecheckWaitMs = kAnswerWaitMs;

        CString settings;
        EXPECT_EQ(DeviceConnect(device, &settings, &status, &bar), 2);
        const CString expected = CString("COM3:") + line;
        EXPECT_EQ(settings, expected);
        EXPECT_EQ(Settings(), expected);
        EXPECT_EQ(status.texts.back(), "Connected at " + std::string(expected));
        EXPECT_EQ(device.m_DeviceName.m_BaseNumber, CString("31205370"));
    }
}

// The nine framings the two probe tables tell apart: five from how the status
// reply reads at no parity, four at space parity. x = 0xEE has even parity and
// y = 0x01 odd, so each framing's row of the tables is met. The device's UART
// misreads a host's shorter characters sent back to back, as real ones do: a
// device at 8 data bits with parity gives no answer at no parity (else M,8
// would read there as N,8, its mark parity bit a second stop bit).
const char* const kTableFramings[] = {"N,8,1", "S,7,1", "E,7,1", "O,7,1", "M,7,1", "E,8,1", "S,8,1", "O,8,1", "M,8,1"};

TEST_F(ConnectOnPty, EveryRateAndFramingOfTheProbeTablesIsTakenExactly)
{
    for (const int rate : CSerComm::kProbeRates) {
        for (const char* framing : kTableFramings) {
            const std::string line = std::to_string(rate) + "," + framing;
            SCOPED_TRACE(line);
            port.Close();
            sim.reset();
            devsim::SimulatorOptions options;
            options.uartWaitsForIdle = true;
            Simulate(devsim::Profile::Parse(ProfileText(line, "EE01", "31205370-012"), "test profile"), {}, options);
            status.texts.clear();
            CString settings;
            int result = DeviceConnect(device, &settings, &status, &bar);
            // Of the 117 searches, one in about a thousand finds nothing on a
            // machine at load 40 (the user is asked to retry); what must never
            // happen is a device taken at another rate or framing.
            if (result == 0) {
                status.texts.clear();
                result = DeviceConnect(device, &settings, &status, &bar);
            }
            EXPECT_EQ(result, 2) << status.texts.back();
            EXPECT_EQ(Settings(), CString(("COM3:" + line).c_str()));
            EXPECT_EQ(port.GetParity(), framing[0]);
            EXPECT_EQ(port.GetDataBits(), framing[2] - '0');
            EXPECT_EQ(device.m_DeviceName.m_BaseNumber, CString("31205370"));
        }
    }
}

// The device's first status answer comes so late that the next probe reads it
// (at space parity, or at the next rate), and the answer to that probe right
// behind it. A reply sent for another framing fits a row of the tables (E,8
// reads as O,8, a reply at 9600 as N,8 at 4800): no rate and framing is taken
// that an exchange at exactly it has not answered cleanly.
TEST_F(ConnectOnPty, ALateAnswerReadAtTheNextProbeNeverNamesAnotherRateOrFraming)
{
    for (const bool waitsForIdle : {false, true}) {
        for (const char* framing : kTableFramings) {
            // A UART that takes the host's shorter characters as they come answers
            // at N,8 as an M,8 device, and is heard there as one at N,8.
            if (!waitsForIdle && std::string(framing) == "M,8,1") continue;
            const std::string line = std::string("9600,") + framing;
            SCOPED_TRACE(line + (waitsForIdle ? ", UART waits for idle" : ""));
            port.Close();
            sim.reset();
            status.texts.clear();
            devsim::SimulatorOptions options;
            options.uartWaitsForIdle = waitsForIdle;
            Simulate(devsim::Profile::Parse(ProfileText(line, "EE01", "31205370-012"), "test profile"), {}, options);
            port.SetRateLimits(-1, 9600);
            // A probe waits 1 s for the answer and settles 200 ms before the next
            // asks and waits 1 s: 1.6 s late lands in that wait.
            device.m_nStatusReplyWaitMs = 1000;
            device.m_nStatusRecheckWaitMs = 1000;
            devsim::FaultSettings late;
            late.lateAnswers = 1;
            late.lateBy = std::chrono::milliseconds(1600);
            sim->SetFaults(late);

            CString settings;
            const int result = DeviceConnect(device, &settings, &status, &bar);
            ASSERT_TRUE(sim->Log().Contains("answer held back")) << "the fault was not met";
            // Found where the device is, or not at all (a reply that fits no row
            // of the tables is no device): never at another rate or framing.
            if (result == 2) {
                EXPECT_EQ(Settings(), CString(("COM3:" + line).c_str()));
                EXPECT_EQ(status.texts.back(), "Connected at COM3:" + line);
            } else {
                EXPECT_EQ(result, 0);
                EXPECT_EQ(status.texts.back(), "Failed to Connect");
                EXPECT_FALSE(port.IsOpen());
            }
        }
    }
}

// The handler's capability series starts with a wake-up whose bytes it waits
// 300 ms for each, which a loaded machine can miss. Missed once, the series is
// asked again and the device taken with all it can do; missed twice, the device
// is not taken and the status says why (never a matrix imager that can do
// nothing, its commands greyed out).
TEST_F(ConnectOnPty, ACapabilitySeriesThatBreaksOffIsAskedAgainOrTheDeviceNotTaken)
{
    for (const unsigned missed : {1u, 2u}) {
        SCOPED_TRACE(missed);
        port.Close();
        sim.reset();
        status.texts.clear();
        const int notices = DetectedNotices();
        Simulate(devsim::Profile::LoadNamed("matrix-115200"));
        // The probe's status frame and the one that checks its framing are
        // answered in time, the series' wake-up late.
        devsim::FaultSettings late;
        late.lateAfter = 2;
        late.lateAnswers = missed;
        late.lateBy = std::chrono::milliseconds(500);
        sim->SetFaults(late);
        port.SetRateLimits(-1, 115200);

        CString settings;
        const int result = DeviceConnect(device, &settings, &status, &bar);
        ASSERT_TRUE(sim->Log().Contains("answer held back")) << "the fault was not met";
        if (missed == 1) {
            EXPECT_EQ(result, 2);
            EXPECT_EQ(status.texts.back(), "Connected at COM3:115200,N,8,1");
            EXPECT_TRUE(device.GetCommandHandler()->SupportsMatrixCommands(false));
            EXPECT_TRUE(device.GetCommandHandler()->SupportsImageShip(false));
            EXPECT_EQ(DetectedNotices(), notices + 1);
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(status.texts.back(), "Failed to Connect: the device at COM3:115200,N,8,1 did not answer its "
                                           "identification, asked twice");
            EXPECT_FALSE(port.IsOpen());
            EXPECT_EQ(DetectedNotices(), notices);
            // Found at its rate, the search went no slower.
            EXPECT_EQ(std::count(status.texts.begin(), status.texts.end(), "Checking COM3 at 57600 Baud"), 0);
        }
    }
}

// A device at M,8 whose UART cannot follow a host's shorter characters sent back
// to back does not answer at no parity at all; at space parity it reads as four
// errors and, asked again at no parity, still gives no answer: it is taken at M,8.
TEST_F(ConnectOnPty, AMarkParityDeviceThatNeverAnswersAtNoParityIsTakenAtMarkParity)
{
    devsim::SimulatorOptions options;
    options.uartWaitsForIdle = true;
    Simulate(devsim::Profile::Parse(ProfileText("9600,M,8,1", "CE01", "31205370-012"), "test profile"), {}, options);
    device.m_nStatusRecheckWaitMs = kAnswerWaitMs;
    CString settings;
    EXPECT_EQ(SearchFrom(9600, settings, &bar), 2);
    EXPECT_EQ(settings, CString("COM3:9600,M,8,1"));
    EXPECT_EQ(port.GetParity(), 'M');
    std::vector<std::string> expected = Checking({9600});
    expected.push_back("Connected at COM3:9600,M,8,1");
    EXPECT_EQ(status.texts, expected);
    // The status as space parity read it, not what the last ask brought.
    EXPECT_EQ(device.m_nDeviceStatusCode, 0x1F1F);
    EXPECT_EQ(DetectedNotices(), 1);
}

TEST_F(ConnectOnPty, ADeviceThatUsesCtsFoundAtNoParityHasItMarked)
{
    // The radio base's row asks for CTS.
    Simulate(ProfileText("9600,N,8,1", "CE01", "31205400-002"));
    CString settings;
    EXPECT_EQ(SearchFrom(9600, settings, nullptr), 2);
    EXPECT_EQ(settings, CString("COM3:9600,N,8,1 CTS"));
    EXPECT_EQ(status.texts.back(), "Connected at COM3:9600,N,8,1 CTS");
    EXPECT_EQ(device.m_bUsesCts, 1);
    // The port itself keeps the plain settings text.
    EXPECT_EQ(Settings(), CString("COM3:9600,N,8,1"));
}

TEST_F(ConnectOnPty, EscapeDuringTheSearchPutsThePreviousSettingsBack)
{
    Simulate(devsim::Profile::LoadNamed("corded-9600"));
    ASSERT_EQ(port.Open("COM3:19200,N,8,1"), 0);
    WhenStatusShows("Checking COM3 at 460800 Baud", [] { g_bEscapeAbort = 1; });

    CString settings;
    EXPECT_EQ(DeviceConnect(device, &settings, &status, &bar), 1);
    EXPECT_EQ(Settings(), CString("COM3:19200,N,8,1"));
    std::vector<std::string> expected = Checking({921600, 460800});
    expected.push_back("Connected at COM3:19200,N,8,1");
    expected.push_back("Ready");
    EXPECT_EQ(status.texts, expected);
    EXPECT_EQ(DetectedNotices(), 0);
}

TEST_F(ConnectOnPty, NoDeviceTriesEveryRateThenFailsWithThePortClosed)
{
    devsim::PseudoTerminal nothing(LinkPath());
    port.SetPortDevice(kPort, nothing.HostPath().c_str());
    CString settings;
    EXPECT_EQ(DeviceConnect(device, &settings, &status, &bar), 0);
    EXPECT_FALSE(port.IsOpen());
    std::vector<std::string> expected =
        Checking({921600, 460800, 230400, 115200, 57600, 38400, 19200, 9600, 4800, 2400, 1200, 600, 300});
    expected.push_back("Failed to Connect");
    EXPECT_EQ(status.texts, expected);
    EXPECT_EQ(DetectedNotices(), 0);
}

TEST_F(ConnectOnPty, RefusedBeforeAnyProbe)
{
    CString settings;
    // No main window.
    devsim::PseudoTerminal quiet(LinkPath());
    port.SetPortDevice(kPort, quiet.HostPath().c_str());
    AfxSetMainWnd(nullptr);
    EXPECT_EQ(DeviceConnect(device, &settings, &status, nullptr), 0);
    EXPECT_TRUE(status.texts.empty());
    AfxSetMainWnd(&mainWindow);

    // A port number that names no port.
    port.SetPortDevice(kPort, (LinkPath() + "-missing").c_str());
    EXPECT_EQ(DeviceConnect(device, &settings, &status, nullptr), 0);
    EXPECT_EQ(status.texts, std::vector<std::string>{"Comm port is unavailable"});

    // No serial port at all.
    CDevice alone;
    EXPECT_EQ(DeviceConnect(alone, &settings, &status, nullptr), 0);
    EXPECT_EQ(alone.GetProcessReceivedDataLockSemaphore(), 0);
}

TEST_F(ConnectOnPty, FlashLinkIsTheFastestRateTheLoaderTakes)
{
    std::unique_ptr<devsim::SimConnection> loader;
    Simulate(devsim::Profile::LoadNamed("corded-9600"),
             [&](devsim::DeviceSimulator& s) { loader = std::make_unique<devsim::SimConnection>(s, 115200); });
    ASSERT_EQ(port.Open("COM3:9600,N,8,1"), 0);
    device.m_nLoaderAnswerWaitMs = kAnswerWaitMs;
    CString switchCommand, portSettings, endCommand;
    ASSERT_TRUE(device.GetFlashLinkSettings(switchCommand, portSettings, endCommand));
    EXPECT_EQ(switchCommand, CString("\x16"
                                     "E115200\r"));
    EXPECT_EQ(portSettings, CString("COM3:115200,N,8,1"));
    EXPECT_EQ(endCommand, CString("\x16I\r"));
    EXPECT_EQ(sim->Received(), "\x16G921600\r\x16G460800\r\x16G230400\r\x16G115200\r");

    // From port 10 on the port part takes the long form.
    port.SetPortNumber(12);
    ASSERT_TRUE(device.GetFlashLinkSettings(switchCommand, portSettings, endCommand));
    EXPECT_EQ(portSettings, CString("\\\\.\\COM12:115200,N,8,1"));
    sim->Stop();  // its thread calls the loader's handler: it ends before the loader goes
}

TEST_F(ConnectOnPty, FlashLinkOfTheFixedLinkLoadersAndOfNone)
{
    std::unique_ptr<devsim::SimConnection> loader;
    Simulate(devsim::Profile::LoadNamed("corded-9600"),
             [&](devsim::DeviceSimulator& s) { loader = std::make_unique<devsim::SimConnection>(s, 0); });
    ASSERT_EQ(port.Open("COM3:9600,N,8,1"), 0);
    device.m_nLoaderAnswerWaitMs = kAnswerWaitMs;
    CString switchCommand, portSettings, endCommand = "x";

    struct Fixed {
        int statusCode;
        const char* settings;
    };
    for (const Fixed& f : {Fixed{0xEEEF, "COM3:115200,N,8,1"}, Fixed{0xFEFF, "COM3:38400,N,8,1"}}) {
        device.m_nDeviceStatusCode = f.statusCode;
        ASSERT_TRUE(device.GetFlashLinkSettings(switchCommand, portSettings, endCommand)) << f.statusCode;
        EXPECT_EQ(switchCommand, CString("\x16"
                                         "A\r"));
        EXPECT_EQ(portSettings, CString(f.settings));
        EXPECT_TRUE(endCommand.IsEmpty());
    }
    EXPECT_EQ(sim->ReceivedCount(), 0u);  // nothing asked

    // A loader that takes none of the rates: every rate asked, no link.
    device.m_nDeviceStatusCode = 0xCE01;
    EXPECT_FALSE(device.GetFlashLinkSettings(switchCommand, portSettings, endCommand));
    // SYN 'G' rate CR for each of the 13 rates: 39 framing bytes and 61 digits.
    EXPECT_EQ(sim->ReceivedCount(), 100u);
    sim->Stop();  // its thread calls the loader's handler: it ends before the loader goes
}
