// CSerComm on a real pseudo-terminal with the device simulator on the other side.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <unistd.h>

#include "device/port/DeviceClock.h"
#include "device/port/SerComm.h"
#include "tests/device/DeviceBoxRecorder.h"
#include "framework/gui/WindowMessage.h"
#include "tests/device/SerialOnPty.h"
#include "tests/device/VirtualClock.h"
#include "tools/devsim/DeviceSimulator.h"
#include "tools/devsim/PseudoTerminal.h"

using namespace std::chrono_literals;
using devsim::DeviceSimulator;
using devsim::Profile;

namespace {

using serial_pty::Window;

int OpenDescriptors()
{
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
        (void)e, ++n;
    return n;
}

CString Settings(const std::string& path, const char* line) { return CString((path + ":" + line).c_str()); }

class SerCommOnPty : public ::testing::Test {
protected:
    static void SetUpTestSuite() { serial_pty::StartCoreApplication(); }
    void Start(const char* profile = "corded-9600")
    {
        sim = serial_pty::StartSimulator(profile, "orv-sercomm");
        path = sim->HostPath();
    }
    std::string ReadAll(CSerComm& port, DWORD want, int tries = 20)
    {
        std::string got;
        char buf[512];
        for (int i = 0; i < tries && got.size() < want; ++i) {
            DWORD n = port.Read(buf, std::min<DWORD>(sizeof buf, want - DWORD(got.size())), 100);
            got.append(buf, n);
        }
        return got;
    }
    // The port open on the simulator at 9600,N,8,1, its monitor posting to window.
    void OpenNotifying(CSerComm& port, Window& window)
    {
        ASSERT_EQ(port.Open(Settings(path, "9600,N,8,1")), 0);
        port.StartNotification(&window);
    }
    // No test expects a message box unless it records its own.
    void TearDown() override { EXPECT_TRUE(unexpectedBoxes.Texts().empty()); }

    DeviceBoxRecorder unexpectedBoxes;
    std::unique_ptr<DeviceSimulator> sim;
    std::string path;
};

const std::string kStatus{"\x06\x15\xCE\x01", 4};

}  // namespace

TEST_F(SerCommOnPty, OpenReconfigureAndReadTheLineBack)
{
    Start();
    CSerComm port;
    ASSERT_EQ(port.Open(Settings(path, "9600,N,8,1")), 0);
    CString s;
    EXPECT_TRUE(port.GetSettings(s));
    EXPECT_EQ(s, Settings(path, "9600,N,8,1"));
    EXPECT_EQ(port.GetBaudRate(), 9600);
    EXPECT_EQ(port.GetParity(), 'N');
    EXPECT_EQ(port.GetDataBits(), 8);
    EXPECT_EQ(port.GetStopBits(), 1);
    EXPECT_FALSE(port.IsMonitorPaused());  // an open resumes the monitor

    // Every probe rate, framing and stop-bit setting reaches the device's side.
    for (int rate : CSerComm::kProbeRates) {
        ASSERT_EQ(port.Open(Settings(path, (std::to_string(rate) + ",S,7,2").c_str())), 0) << rate;
        EXPECT_EQ(port.GetBaudRate(), rate);
        EXPECT_EQ(port.WriteByte('x'), 1u);  // the device looks at the line when bytes come
        EXPECT_TRUE(sim->Log().WaitFor("host line " + std::to_string(rate) + ",S,7,2", 1s)) << rate;
    }
    ASSERT_EQ(port.Open(Settings(path, "19200,O,8,1")), 0);
    EXPECT_EQ(port.GetParity(), 'O');
    EXPECT_TRUE(port.SetParity('m'));
    EXPECT_EQ(port.GetParity(), 'M');
    EXPECT_FALSE(port.SetParity('X'));
    EXPECT_TRUE(port.SetDataBits(7));
    EXPECT_EQ(port.GetDataBits(), 7);
    EXPECT_FALSE(port.SetDataBits(0));
    port.SetDataBitLimits(7, 8);
    EXPECT_FALSE(port.SetDataBits(6));
    EXPECT_TRUE(port.SetStopBits(2));
    EXPECT_EQ(port.GetStopBits(), 2);
    EXPECT_FALSE(port.SetStopBits(3));
    port.WriteByte('x');
    EXPECT_TRUE(sim->Log().WaitFor("host line 19200,M,7,2", 1s));

    // Reconfiguring the open port purges what was received.
    sim->SendBytes("stale");
    std::this_thread::sleep_for(200ms);
    ASSERT_EQ(port.Open(Settings(path, "19200,N,8,2")), 0);
    char buf[8];
    EXPECT_EQ(port.Read(buf, 5, 0), 0u);
    EXPECT_FALSE(port.IsMonitorPaused());

    // Held by the device object, a re-open leaves the monitor paused.
    port.PauseMonitor();
    port.SetMonitorHeld(TRUE);
    ASSERT_EQ(port.Open(Settings(path, "9600,N,8,1")), 0);
    EXPECT_TRUE(port.IsMonitorPaused());
    port.SetMonitorHeld(FALSE);

    port.Close();
    EXPECT_FALSE(port.GetSettings(s));
    EXPECT_TRUE(port.IsMonitorPaused());
    EXPECT_EQ(port.GetBaudRate(), -1);
}

TEST_F(SerCommOnPty, SilentAtAWrongRateAnsweringAtItsOwn)
{
    Start();
    CSerComm port;
    char buf[16];
    ASSERT_EQ(port.Open(Settings(path, "19200,N,8,1")), 0);
    EXPECT_EQ(port.WriteString("\x16"
                               "C\r"),
              3u);
    EXPECT_EQ(port.Read(buf, 4, 300), 0u);

    ASSERT_EQ(port.Open(Settings(path, "9600,N,8,1")), 0);
    EXPECT_EQ(port.WriteString("\x16"
                               "C\r"),
              3u);
    EXPECT_EQ(ReadAll(port, 4), kStatus);
    EXPECT_EQ(port.WriteString("\x16M\r232BAD?."), 11u);
    EXPECT_EQ(ReadAll(port, 9), "232BAD5\x06.");
}

TEST_F(SerCommOnPty, ErroredBytesAndRealFFsComeThroughMarking)
{
    Start("framed-9600-e7");
    CSerComm port;
    // At S,8 each character of a 7-bit device shows a parity error: 0x1F.
    ASSERT_EQ(port.Open(Settings(path, "9600,S,8,1")), 0);
    port.WriteString("\x16"
                     "C\r");
    EXPECT_EQ(ReadAll(port, 4), std::string(4, '\x1F'));

    // A real 0xFF arrives doubled under marking and must come out single.
    Start("corded-9600");
    ASSERT_EQ(port.Open(Settings(path, "9600,N,8,1")), 0);
    sim->SendBytes(std::string("\xFF\x01\xFF\xFF\x02", 5));
    EXPECT_EQ(ReadAll(port, 5), std::string("\xFF\x01\xFF\xFF\x02", 5));
    // One read for n bytes gets all n, however many of them came doubled: a
    // loader's status reply ends in 0xFF.
    sim->SendBytes(std::string("\x06\x15\xFE\xFF", 4));
    char reply[4] = {};
    EXPECT_EQ(port.Read(reply, 4, 2000), 4u);
    EXPECT_EQ(std::string(reply, 4), std::string("\x06\x15\xFE\xFF", 4));
}

TEST_F(SerCommOnPty, ReadTimeOuts)
{
    Start();
    CSerComm port;
    ASSERT_EQ(port.Open(Settings(path, "9600,N,8,1")), 0);
    char buf[64];
    {
        // The silent line's wait is skipped on the virtual clock: what it skipped
        // is the read's own wait, not the machine's load.
        device_test::VirtualClock clock(&sim);
        const auto start = DeviceClock().Now();
        EXPECT_EQ(port.Read(buf, 4, 5000), 0u);  // cut to 600 ms
        EXPECT_GE(DeviceClock().ElapsedMs(start), 550);
        EXPECT_LT(clock.Skipped(), 3000ms);
    }

    // With no time to wait, a read takes what is queued and returns at once.
    sim->SendBytes("ab");
    std::string got;
    for (int i = 0; i < 200 && got.size() < 2; ++i) {
        DWORD n = port.Read(buf, 10, 0);
        got.append(buf, n);
        if (n == 0) std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(got, "ab");
    EXPECT_EQ(port.Read(buf, 0, 100), 0u);

    sim->SendBytes("0123456789");
    EXPECT_EQ(port.Read(buf, 4, 600), 4u);  // never more than asked
    EXPECT_EQ(std::string(buf, 4), "0123");
    EXPECT_EQ(port.Read(buf, 6, 600), 6u);
    EXPECT_EQ(std::string(buf, 6), "456789");

    sim->SendBytes("zz");
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(port.WaitAndPurgeInput(0));
    EXPECT_EQ(port.Read(buf, 2, 0), 0u);
}

TEST_F(SerCommOnPty, WritesALargeBlockWhole)
{
    Start();
    CSerComm port;
    ASSERT_EQ(port.Open(Settings(path, "9600,N,8,1")), 0);
    std::string block(300000, '\0');
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = char('A' + (i * 7) % 26);
    EXPECT_EQ(port.Write(block.data(), DWORD(block.size())), block.size());
    EXPECT_TRUE(port.FlushOutput());
    for (int i = 0; i < 500 && sim->ReceivedCount() < block.size(); ++i)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(sim->Received(), block);
    EXPECT_EQ(port.WriteString(""), 0u);
    EXPECT_EQ(port.Write(block.data(), 0), 0u);
    EXPECT_EQ(port.WriteByte('x'), 1u);
}

TEST_F(SerCommOnPty, OneMessageUntilResumeThenAnother)
{
    Start();
    Window window;
    CSerComm port;
    ASSERT_NO_FATAL_FAILURE(OpenNotifying(port, window));
    EXPECT_EQ(window.Pump(100ms), 0);

    sim->SendScan("first");
    ASSERT_TRUE(window.WaitForPosts(1));
    EXPECT_EQ(window.lastWParam, reinterpret_cast<WPARAM>(&port));
    // The receiver has not re-armed: more data, no more messages.
    sim->SendScan("second");
    sim->SendScan("third");
    EXPECT_EQ(window.Pump(300ms), 1);

    // Re-armed with characters still queued: posted at once.
    port.ResumeMonitor();
    ASSERT_TRUE(window.WaitForPosts(2));
    EXPECT_EQ(window.Pump(200ms), 2);

    // The receiver reads everything, re-arms, and the next message waits for new data.
    char buf[CSerComm::kInputQueueSize];
    EXPECT_EQ(port.ReadQueued(buf), std::string("first\rsecond\rthird\r").size());
    port.ResumeMonitor();
    EXPECT_EQ(window.Pump(200ms), 2);
    sim->SendScan("fourth");
    ASSERT_TRUE(window.WaitForPosts(3));
    EXPECT_EQ(window.Pump(100ms), 3);
}

TEST_F(SerCommOnPty, PausedWhileBytesArriveThenResumed)
{
    Start();
    Window window;
    CSerComm port;
    ASSERT_NO_FATAL_FAILURE(OpenNotifying(port, window));
    port.PauseMonitor();
    EXPECT_TRUE(port.IsMonitorPaused());
    for (int i = 0; i < 20; ++i)
        sim->SendScan("scan " + std::to_string(i));
    EXPECT_EQ(window.Pump(300ms), 0);
    port.ResumeMonitor();
    ASSERT_TRUE(window.WaitForPosts(1));
    EXPECT_EQ(window.Pump(100ms), 1);
    // Paused again after the post: the pause clears the mark, but a paused monitor posts nothing.
    port.PauseMonitor();
    sim->SendScan("more");
    EXPECT_EQ(window.Pump(200ms), 1);
}

TEST_F(SerCommOnPty, DestroyedWhileTheMonitorWaitsOnThePort)
{
    Start();
    Window window;
    auto port = std::make_unique<CSerComm>();
    ASSERT_EQ(port->Open(Settings(path, "9600,N,8,1")), 0);
    port->StartNotification(&window);
    std::this_thread::sleep_for(50ms);  // armed and waiting in poll
    const unsigned long missed = CSerComm::MissedAcknowledgements();
    port.reset();
    // The monitor took note of every request on the way out: none waited out its 5 s bound.
    EXPECT_EQ(CSerComm::MissedAcknowledgements(), missed);
    // A post after destruction would reach the window with a dangling pointer; none comes.
    sim->SendScan("late");
    EXPECT_EQ(window.Pump(200ms), 0);
}

TEST_F(SerCommOnPty, OpenErrorsLeaveNothingOpen)
{
    Start();
    DeviceBoxRecorder boxes;
    const int before = OpenDescriptors();
    {
        CSerComm port;
        const int withPort = OpenDescriptors();  // the monitor's wake
        EXPECT_EQ(port.Open(CString(path.c_str())), -2);
        EXPECT_EQ(port.Open(Settings(path, "0,N,8,1")), -1);
        port.SetRateLimits(9600, -1);
        EXPECT_EQ(port.Open(Settings(path, "4800,N,8,1")), -1);
        EXPECT_EQ(port.Open(Settings(path + "-missing", "9600,N,8,1")), -2);
        EXPECT_EQ(OpenDescriptors(), withPort);
        EXPECT_FALSE(port.IsOpen());
        EXPECT_EQ(port.Open(Settings(path, "9600,N,8,1")), 0);

        // Texts refused before the device is reached leave the open port as it was.
        const CString open = Settings(path, "9600,N,8,1");
        for (const CString& refused : {Settings(path, "4800,N,8,1"), Settings(path, "0,N,8,1"), CString("COM1")}) {
            EXPECT_NE(port.Open(refused), 0) << refused;
            CString s;
            EXPECT_TRUE(port.GetSettings(s)) << refused;
            EXPECT_EQ(s, open) << refused;
            EXPECT_EQ(port.GetBaudRate(), 9600) << refused;
        }
        port.WriteString("\x16"
                         "C\r");
        EXPECT_EQ(ReadAll(port, 4), kStatus);

        // A rate the driver does not know, and data bits it cannot set: -6, and the
        // port, whose line is now in no known state, closed.
        port.SetRateLimits(-1, -1);
        EXPECT_EQ(port.Open(Settings(path, "12345,N,8,1")), -6);
        CString s;
        EXPECT_FALSE(port.GetSettings(s));
        EXPECT_FALSE(port.IsOpen());
        EXPECT_EQ(OpenDescriptors(), withPort);
        EXPECT_EQ(port.Open(Settings(path, "9600,N,8,1")), 0);
        EXPECT_EQ(port.Open(Settings(path, "9600,N,9,1")), -6);
        EXPECT_FALSE(port.IsOpen());
        EXPECT_EQ(port.Open(Settings(path, "9600,N,8,1")), 0);

        // A second port object finds the device held; it says by whom and keeps nothing open.
        {
            CSerComm other;
            const int withOther = OpenDescriptors();
            EXPECT_EQ(other.Open(Settings(path, "9600,N,8,1")), -3);
            EXPECT_EQ(OpenDescriptors(), withOther);
            EXPECT_FALSE(other.IsOpen());
            ASSERT_EQ(boxes.Texts().size(), 1u);
            // The holder is this program, by the lock the first port took.
            std::string program;
            std::getline(std::ifstream("/proc/self/comm"), program);
            EXPECT_EQ(boxes.Texts()[0], CString((path + " is in use by " + program + " (process " +
                                                 std::to_string(getpid()) + ").\r\nClose that program, then retry.")
                                                    .c_str()));
        }
        port.Close();
        EXPECT_EQ(OpenDescriptors(), withPort);
        // Closed, the device is free again for another port object.
        CSerComm third;
        EXPECT_EQ(third.Open(Settings(path, "9600,N,8,1")), 0);
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(SerCommOnPty, ComPortNumbersNameTheirDevices)
{
    Start();
    CSerComm port;
    port.SetPortDevice(3, path.c_str());
    port.SetPortDevice(12, path.c_str());
    ASSERT_EQ(port.Open("COM3:9600,N,8,1"), 0);
    port.WriteString("\x16"
                     "C\r");
    EXPECT_EQ(ReadAll(port, 4), kStatus);
    ASSERT_EQ(port.Open("\\\\.\\COM12:9600,N,8,1"), 0);
    CString s;
    port.GetSettings(s);
    EXPECT_EQ(s, "\\\\.\\COM12:9600,N,8,1");
    port.Close();

    // The probe opens and closes, even a port that was open before.
    EXPECT_TRUE(port.ProbePort(3));
    EXPECT_FALSE(port.IsOpen());
    ASSERT_EQ(port.Open("COM3:9600,N,8,1"), 0);
    EXPECT_TRUE(port.ProbePort(12));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(port.ProbePort(99));

    // The named devices are part of the port list.
    port.EnumeratePorts();
    bool listed = false;
    for (int i = 0; i < port.GetPortCount(); ++i) {
        char name[100];
        ASSERT_TRUE(port.GetPortName(name, i));
        listed = listed || path == name;
    }
    EXPECT_TRUE(listed);
    char name[100];
    EXPECT_FALSE(port.GetPortName(name, -1));
    EXPECT_FALSE(port.GetPortName(name, port.GetPortCount()));
}

TEST_F(SerCommOnPty, APortOpenedByItsPathTakesTheNumberThatNamesIt)
{
    Start();
    CString text;
    // A device named for a number: that number.
    {
        CSerComm port;
        port.SetPortDevice(7, path.c_str());
        ASSERT_EQ(port.Open(Settings(path, "9600,N,8,1")), 0);
        EXPECT_EQ(port.GetPortNumber(), 7);
        EXPECT_EQ(port.FormatSettings(text, 19200, 'N', 8, 1), "COM7:19200,N,8,1");
    }
    // Otherwise its entry in the port list, where the open path stands; the
    // formatted text for the current port re-opens the same device.
    CSerComm port;
    ASSERT_EQ(port.Open(Settings(path, "9600,N,8,1")), 0);
    const int number = port.GetPortNumber();
    ASSERT_GE(number, 1);
    CString listed;
    ASSERT_TRUE(port.GetPortName(listed, number - 1));
    EXPECT_EQ(listed, path.c_str());
    port.FormatSettings(text, 9600, 'N', 8, 1);
    EXPECT_NE(text.Left(5), "COM0:");
    port.Close();
    ASSERT_EQ(port.Open(text), 0) << text;
    port.WriteString("\x16"
                     "C\r");
    EXPECT_EQ(ReadAll(port, 4), kStatus);
    // A number already naming the device is kept.
    port.SetPortDevice(2, path.c_str());
    port.SetPortNumber(2);
    ASSERT_EQ(port.Open(Settings(path, "9600,N,8,1")), 0);
    EXPECT_EQ(port.GetPortNumber(), 2);
}

TEST_F(SerCommOnPty, HangUpIsReportedAsARemovedPortAndReplugReopens)
{
    Start();
    Window window;
    CSerComm port;
    const CString settings = Settings(path, "9600,N,8,1");
    ASSERT_EQ(port.Open(settings), 0);
    port.StartNotification(&window);

    sim->HangUp();
    // The monitor tells the window, whose read finds the device gone.
    ASSERT_TRUE(window.WaitForPosts(1));
    char buf[16];
    EXPECT_EQ(port.Read(buf, 4, 100), 0u);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.GetReplugSettings(), settings);
    EXPECT_EQ(port.WriteString("x"), 0u);
    EXPECT_EQ(window.Pump(100ms), 1);

    // Arrival of another device, or before the device is back, re-opens nothing.
    EXPECT_FALSE(port.OnPortArrival("/dev/ttyUSB7"));
    EXPECT_FALSE(port.OnPortArrival(path.c_str()));  // still gone: the re-open fails and stays pending
    EXPECT_EQ(port.GetReplugSettings(), settings);
    EXPECT_FALSE(port.IsOpen());

    sim->Replug();
    EXPECT_TRUE(port.OnDevNodesChanged());  // the pending re-open now works
    EXPECT_TRUE(port.IsOpen());
    CString s;
    port.GetSettings(s);
    EXPECT_EQ(s, settings);
    EXPECT_FALSE(port.OnPortArrival(path.c_str()));  // open: nothing to do
    port.WriteString("\x16"
                     "C\r");
    EXPECT_EQ(ReadAll(port, 4), kStatus);

    // The same by a write: the device goes while the host sends.
    sim->HangUp();
    EXPECT_EQ(port.WriteString("\x16"
                               "C\r"),
              0u);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.GetReplugSettings(), settings);
    sim->Replug();
    EXPECT_TRUE(port.OnPortArrival(path.c_str()));
    EXPECT_TRUE(port.IsOpen());
}

// Pulls the plug as soon as the port has delivered bytes, so that the hang-up
// falls inside the read that still waits for the rest of its count.
class HangUpOnFirstBytes : public CDeviceClock {
public:
    explicit HangUpOnFirstBytes(devsim::PseudoTerminal& pty) : m_pty(pty) { m_previous = SetDeviceClock(this); }
    ~HangUpOnFirstBytes() override { SetDeviceClock(m_previous); }
    void BytesReceived(unsigned long) override
    {
        if (!m_pty.IsHungUp()) m_pty.HangUp();
    }

private:
    devsim::PseudoTerminal& m_pty;
    CDeviceClock* m_previous = nullptr;
};

TEST_F(SerCommOnPty, AHangUpInsideAReadKeepsTheBytesDecodedBeforeIt)
{
    devsim::PseudoTerminal pty;
    CSerComm port;
    const CString settings = Settings(pty.TerminalPath(), "9600,N,8,1");
    ASSERT_EQ(port.Open(settings), 0);
    // The 0xFF arrives doubled: four bytes in the driver decode to three, so the
    // read's first pass ends one byte short and it waits for the fourth.
    ASSERT_EQ(write(pty.MasterFd(), "AB\xFF", 3), 3);
    char buf[8] = {};
    {
        HangUpOnFirstBytes clock(pty);
        EXPECT_EQ(port.Read(buf, 4, 600), 3u);
    }
    EXPECT_EQ(std::string(buf, 3), "AB\xFF");
    // The hang-up itself is reported as before: a removed port, kept for the re-plug.
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.GetReplugSettings(), settings);
    EXPECT_EQ(port.Read(buf, 4, 100), 0u);
}

TEST_F(SerCommOnPty, MarkedGoneThenRemoved)
{
    Start();
    CSerComm port;
    const CString settings = Settings(path, "9600,N,8,1");
    ASSERT_EQ(port.Open(settings), 0);
    EXPECT_FALSE(port.MarkPortGone("/dev/ttyUSB9"));
    EXPECT_TRUE(port.MarkPortGone(path.c_str()));
    sim->SendBytes("data");
    std::this_thread::sleep_for(50ms);
    char buf[8];
    EXPECT_EQ(port.Read(buf, 4, 100), 0u);
    EXPECT_EQ(port.WriteString("x"), 0u);
    EXPECT_FALSE(port.FlushOutput());
    EXPECT_FALSE(port.WaitAndPurgeInput(0));
    EXPECT_TRUE(port.IsOpen());  // open until removed

    EXPECT_TRUE(port.OnPortRemoved(path.c_str()));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.GetReplugSettings(), settings);
    EXPECT_FALSE(port.OnPortRemoved(path.c_str()));  // closed already
    EXPECT_FALSE(port.OnDevNodesChanged());          // nothing pending
    EXPECT_TRUE(port.OnPortArrival(path.c_str()));   // the device never left
    EXPECT_TRUE(port.IsOpen());
    EXPECT_FALSE(port.IsPortGone());
}

TEST_F(SerCommOnPty, AWriteThatSendsNothingReopensOnce)
{
    // A terminal nobody reads: its buffer fills and writes stop.
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    std::string terminal = ptsname(master);
    CSerComm port;
    const CString settings = Settings(terminal, "9600,N,8,1");
    ASSERT_EQ(port.Open(settings), 0);
    int filler = open(terminal.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(filler, 0);
    char chunk[4096] = {};
    // The kernel moves buffered bytes on a little later, later still on a busy
    // machine; fill until several pauses in a row free nothing.
    for (int round = 0, idle = 0; round < 200 && idle < 5; ++round) {
        bool wrote = false;
        while (write(filler, chunk, sizeof chunk) > 0 || write(filler, chunk, 1) > 0)
            wrote = true;
        idle = wrote ? 0 : idle + 1;
        std::this_thread::sleep_for(50ms);
    }

    EXPECT_EQ(port.WriteByte('x'), 0u);  // after its time-out
    EXPECT_TRUE(port.IsOpen());          // closed and opened again
    CString s;
    port.GetSettings(s);
    EXPECT_EQ(s, settings);
    EXPECT_EQ(port.WriteByte('x'), 0u);
    EXPECT_FALSE(port.IsOpen());  // the second time it stays closed
    close(filler);
    close(master);
}
