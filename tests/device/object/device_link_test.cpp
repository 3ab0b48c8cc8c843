// The device object's serial link (HCOMM) over CSerComm, against the device
// simulator on a pty.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "devcomm/DeviceCommandHandler.h"
#include "device/object/Device.h"
#include "device/port/SerComm.h"
#include "services/MessagePump.h"
#include "strings/HString.h"
#include "tests/device/VirtualClock.h"
#include "tests/device/SerialOnPty.h"
#include "tools/devsim/DeviceSimulator.h"

using namespace std::chrono_literals;

namespace {

class DeviceLinkOnPty : public ::testing::Test {
protected:
    static void SetUpTestSuite() { serial_pty::StartCoreApplication(); }
    void SetUp() override
    {
        g_bEscapeAbort = 0;
        sim = serial_pty::StartSimulator("corded-9600", "orv-link");
        ASSERT_EQ(port.Open(Settings("9600,N,8,1")), 0);
        device.SetSerComm(&port);
    }
    void TearDown() override { g_bEscapeAbort = 0; }
    CString Settings(const char* line) const { return CString((sim->HostPath() + ":" + line).c_str()); }

    std::unique_ptr<devsim::DeviceSimulator> sim;
    CSerComm port;
    CDevice device;
};

}  // namespace

TEST(DeviceLink, WithoutAPortEveryOperationFails)
{
    CDevice device;
    HSTRING buffer;
    HSTRING data("abc", true, false);
    EXPECT_FALSE(device.Read(&buffer, 4, 10));
    EXPECT_FALSE(device.Write(&data, 0, 3, true));
    EXPECT_FALSE(device.Write(0x41));  // the library's conveniences end there too
    EXPECT_FALSE(device.FlushReadBuffer());
    EXPECT_FALSE(device.FlushWriteBuffer());
    EXPECT_FALSE(device.IsPortAssigned());
    EXPECT_EQ(device.BytesInWriteBuffer(), 0u);
    EXPECT_FALSE(device.SwitchTo8BitTransferMode());
    EXPECT_FALSE(device.RevertFrom8BitTransferMode());
    EXPECT_FALSE(device.ChangeBaudRate(9600));
    EXPECT_EQ(device.BaudRate(), 0);
    device.ZeroElapsedTime();
    EXPECT_EQ(device.ElapsedTime(), 0u);
}

TEST_F(DeviceLinkOnPty, AStatusExchangeThroughTheLibrarysForms)
{
    EXPECT_TRUE(device.Write("\x16"
                             "C\r",
                             3));
    char reply[8] = {};
    unsigned received = 0;
    EXPECT_TRUE(device.Read(reply, &received, 4, 1000));
    EXPECT_EQ(std::string(reply, received), std::string("\x06\x15\xCE\x01", 4));
}

TEST_F(DeviceLinkOnPty, AShortReadEndsAtItsTimeOutWithWhatCame)
{
    HSTRING buffer(2, true);
    {
        // The virtual clock skips the wait on the silent line once "abc" is in:
        // what it skipped is the read's own wait, whatever the machine's load adds.
        device_test::VirtualClock clock(&sim);
        sim->SendBytes("abc");
        const auto start = DeviceClock().Now();
        EXPECT_TRUE(device.Read(&buffer, 4, 200));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.Buffer), buffer.Length), "abc");
        EXPECT_GE(DeviceClock().ElapsedMs(start), 200);
        EXPECT_LT(clock.Skipped(), 400ms);
    }

    // A time-out of 0 still makes the first read.
    sim->SendBytes("d");
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(device.Read(&buffer, 4, 0));
    EXPECT_EQ(buffer.Length, 1u);

    // With ESC pressed the read ends after its slice: one pump, not one a slice
    // until the time-out.
    g_bEscapeAbort = 1;
    int pumps = 0;
    auto previous = SetMessagePump([&] { ++pumps; });
    EXPECT_TRUE(device.Read(&buffer, 4, 1000));
    SetMessagePump(previous);
    EXPECT_EQ(pumps, 1);
    EXPECT_EQ(buffer.Length, 0u);
}

// A read of what has arrived takes what is in and returns, and waits its
// time-out only for the first byte; so a menu exchange, through the library's
// transport as through the device object's own, ends with its reply and does
// not wait out the poll that brought it. On the virtual clock such a wait
// shows as time skipped on the silent line after the reply.
TEST_F(DeviceLinkOnPty, AReadOfWhatArrivedAndTheExchangesOnItEndWithTheirReply)
{
    device_test::VirtualClock clock(&sim);
    HSTRING buffer(2, true);
    sim->SendBytes("abc");
    ASSERT_TRUE(device.Read(&buffer, 1, 1000));
    auto start = DeviceClock().Now();
    EXPECT_TRUE(device.ReadArrived(&buffer, 100, 500));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.Buffer), buffer.Length), "bc");
    EXPECT_TRUE(device.ReadArrived(&buffer, 100, 200));
    EXPECT_EQ(buffer.Length, 0u);
    EXPECT_GE(DeviceClock().ElapsedMs(start), 200);

    HDEVICE_COMMAND_HANDLER& handler = *device.GetCommandHandler();
    const auto skipped = clock.Skipped();
    for (int i = 0; i < 10; ++i) {
        HSTRING value(20, true);
        EXPECT_TRUE(handler.QueryMenuSetting("BEPLVL", &value, true, true));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(value.Buffer), value.Length), "2\x06");
        CString reply;
        EXPECT_TRUE(device.SendMenuCommand("BEPLVL?.", reply, 1000));
        EXPECT_EQ(std::string(reply), "BEPLVL2\x06.");
    }
    // Twenty polls waited out would skip most of 200 ms.
    EXPECT_LT(clock.Skipped() - skipped, 20ms);
}

TEST_F(DeviceLinkOnPty, WaitUntilSentReturnsOnceTheBytesAreOut)
{
    HSTRING data("xx\x16M\rBEPLVL?.", true, false);
    EXPECT_TRUE(device.Write(&data, 2, 11, true));
    EXPECT_EQ(device.BytesInWriteBuffer(), 0u);
    HSTRING reply;
    EXPECT_TRUE(device.Read(&reply, 9, 1000));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(reply.Buffer), reply.Length), "BEPLVL2\x06.");
    // A range past the data's end writes only what is there.
    EXPECT_TRUE(device.Write(&data, 12, 50, false));
    EXPECT_TRUE(device.FlushWriteBuffer());
}

TEST_F(DeviceLinkOnPty, EightBitModeAndBackRestoresTheFraming)
{
    ASSERT_EQ(port.Open(Settings("9600,E,7,1")), 0);
    EXPECT_TRUE(device.SwitchTo8BitTransferMode());
    EXPECT_EQ(port.GetDataBits(), 8);
    EXPECT_EQ(port.GetParity(), 'N');
    EXPECT_EQ(port.GetStopBits(), 1);
    // Its result is the port's for the stop bits, which a pseudo-terminal may
    // refuse to verify; the framing is what counts.
    device.RevertFrom8BitTransferMode();
    EXPECT_EQ(port.GetDataBits(), 7);
    EXPECT_EQ(port.GetParity(), 'E');

    // A closed port is still assigned, but cannot switch.
    port.Close();
    EXPECT_TRUE(device.IsPortAssigned());
    EXPECT_FALSE(device.SwitchTo8BitTransferMode());
    HSTRING buffer;
    EXPECT_TRUE(device.Read(&buffer, 4, 30));
    EXPECT_EQ(buffer.Length, 0u);
    EXPECT_TRUE(device.FlushReadBuffer());
}
