// The settings text, its formatting, the name matching of re-plug reports, and
// settings texts of any shape: always one of the open codes, never a crash.
#include <gtest/gtest.h>

#include <random>

#include "device/port/SerComm.h"
#include "tests/device/DeviceBoxRecorder.h"

TEST(SerCommSettingsText, Parsing)
{
    struct Case {
        const char* text;
        int result;
        const char* port;
        long rate;
        char parity;
        int dataBits;
        int stopBits;
    } cases[] = {
        {"COM1:9600,N,8,1", 0, "COM1", 9600, 'N', 8, 1},
        {"\\\\.\\COM10:115200,E,7,2", 0, "\\\\.\\COM10", 115200, 'E', 7, 2},
        {"COM3:38400,O,8,1", 0, "COM3", 38400, 'O', 8, 1},
        {"COM3:38400,M,8,1", 0, "COM3", 38400, 'M', 8, 1},
        {"COM3:38400,S,8,1", 0, "COM3", 38400, 'S', 8, 1},
        {"COM3:38400,e,8,1", 0, "COM3", 38400, 'N', 8, 1},  // upper-case letters only
        {"COM3:38400,X,8,1", 0, "COM3", 38400, 'N', 8, 1},
        {"COM3:38400,N,8,3", 0, "COM3", 38400, 'N', 8, 1},  // anything but "2" is one stop bit
        {"COM3:38400,N,x,1", 0, "COM3", 38400, 'N', -1, 1},
        {"/dev/ttyUSB0:9600,N,8,1", 0, "/dev/ttyUSB0", 9600, 'N', 8, 1},
        // a device path may hold a ':'; the rate follows the last one
        {"/dev/serial/by-id/usb-FTDI:A1-port0:57600,N,8,1", 0, "/dev/serial/by-id/usb-FTDI:A1-port0", 57600, 'N', 8, 1},
        {"COM1:0,N,8,1", -1, "COM1", 0, 'N', 8, 1},
        {"COM1:-9600,N,8,1", -1, "COM1", -9600, 'N', 8, 1},
        {"COM1:,N,8,1", -1, "COM1", 0, 'N', 8, 1},
        {"COM1:fast,N,8,1", -1, "COM1", 0, 'N', 8, 1},
        {"COM1:", -1, "COM1", 0, 'N', -1, 1},
        {"COM1:9600", -1, "COM1", 0, 'N', -1, 1},
        {"COM1 9600,N,8,1", -2, "", 0, 'N', 8, 1},
        {"", -2, "", 0, 'N', 8, 1},
    };
    for (const auto& c : cases) {
        SerCommSettingsText p;
        EXPECT_EQ(ParseSettingsText(c.text, &p), c.result) << c.text;
        if (c.result == -2) continue;
        EXPECT_EQ(p.port, c.port) << c.text;
        EXPECT_EQ(p.rate, c.rate) << c.text;
        if (c.result != 0) continue;
        EXPECT_EQ(p.parity, c.parity) << c.text;
        EXPECT_EQ(p.dataBits, c.dataBits) << c.text;
        EXPECT_EQ(p.stopBits, c.stopBits) << c.text;
    }
}

TEST(SerCommSettingsText, Formatting)
{
    CSerComm port;
    struct Case {
        long rate;
        char parity;
        int data, stop, port;
        const char* text;
    } cases[] = {
        {9600, 'N', 8, 1, 1, "COM1:9600,N,8,1"},
        {115200, 'S', 8, 1, 9, "COM9:115200,S,8,1"},
        {921600, 'E', 7, 2, 10, "\\\\.\\COM10:921600,E,7,2"},
        {300, 'M', 7, 1, 255, "\\\\.\\COM255:300,M,7,1"},
    };
    for (const auto& c : cases) {
        CString out;
        EXPECT_EQ(port.FormatSettings(out, c.rate, c.parity, c.data, c.stop, c.port), c.text);
        EXPECT_EQ(&port.FormatSettings(out, c.rate, c.parity, c.data, c.stop, c.port), &out);
    }
    // A negative port means the port number setting.
    port.SetPortNumber(4);
    CString out;
    EXPECT_EQ(port.FormatSettings(out, 9600, 'N', 8, 1), "COM4:9600,N,8,1");
    EXPECT_EQ(port.FormatSettings(out, 9600, 'N', 8, 1, -1), "COM4:9600,N,8,1");
}

TEST(SerCommSettingsText, ReplugNameMatching)
{
    struct Case {
        const char* reported;
        const char* kept;
        bool matches;
    } cases[] = {
        {"USB Serial Port (COM5)", "COM5:115200,N,8,1", true},
        {"COM5", "COM5:115200,N,8,1", true},
        {"COM10", "\\\\.\\COM10:115200,N,8,1", true},
        {"\\\\.\\COM10", "\\\\.\\COM10:115200,N,8,1", true},
        {"com5", "COM5:115200,N,8,1", false},  // case counts
        {"COM50", "COM5:115200,N,8,1", false},
        {"COM5)", "COM5:115200,N,8,1", false},
        {"Port (COM6)", "COM5:115200,N,8,1", false},
        {"/dev/ttyUSB0", "/dev/ttyUSB0:9600,N,8,1", true},
        {"/dev/ttyUSB1", "/dev/ttyUSB0:9600,N,8,1", false},
        {"COM5", "no colon", false},
        {"", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PortNameMatches(c.reported, c.kept), c.matches) << c.reported << " / " << c.kept;
}

TEST(SerCommSettingsText, RuntimeClass)
{
    CSerComm port;
    EXPECT_STREQ(port.GetRuntimeClass()->m_lpszClassName, "CSerComm");
    EXPECT_TRUE(port.IsKindOf(ORV_RUNTIME_CLASS(CObject)));
    EXPECT_EQ(CRuntimeClass::CreateObject("CSerComm"), nullptr);  // dynamic type information only
    // A new port starts paused, with nothing open and no probe rate missing.
    EXPECT_TRUE(port.IsMonitorPaused());
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(CSerComm::kProbeRates.front(), 921600);
    EXPECT_EQ(CSerComm::kProbeRates.back(), 300);
}

TEST(SerCommSettingsText, OpenWithoutADevice)
{
    DeviceBoxRecorder boxes;
    CSerComm port;
    EXPECT_EQ(port.Open("COM1 9600,N,8,1"), -2);
    EXPECT_EQ(port.Open("COM1:0,N,8,1"), -1);
    EXPECT_EQ(port.Open("/nonexistent/ttyX:9600,N,8,1"), -2);
    EXPECT_EQ(port.Open("COM250:9600,N,8,1"), -2);         // no 250th port here
    EXPECT_EQ(port.Open("ttyS0:9600,N,8,1"), -2);          // neither COMn nor a device path
    EXPECT_EQ(port.Open("/etc/hostname:9600,N,8,1"), -2);  // no device at all
    port.SetRateLimits(9600, 115200);
    EXPECT_EQ(port.Open("/dev/null:4800,N,8,1"), -1);
    EXPECT_EQ(port.Open("/dev/null:230400,N,8,1"), -1);
    EXPECT_FALSE(port.IsOpen());
    CString s;
    EXPECT_FALSE(port.GetSettings(s));
    EXPECT_TRUE(boxes.Calls().empty());

    // A device that is no terminal is no serial port, said as the refusal, not as a port in use.
    EXPECT_EQ(port.Open("/dev/null:9600,N,8,1"), -2);
    EXPECT_EQ(port.GetRefusal().kind, PortRefusal::Kind::NotSerial);
    EXPECT_TRUE(boxes.Calls().empty());
    // Nothing stays open that GetSettings could not describe.
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(port.GetSettings(s));

    // Closed: the line settings and transfers answer as a closed port does.
    char buf[4];
    EXPECT_EQ(port.GetParity(), char(0xFF));
    EXPECT_EQ(port.GetStopBits(), -1);
    EXPECT_EQ(port.GetBaudRate(), -1);
    EXPECT_EQ(port.GetDataBits(), -1);
    EXPECT_FALSE(port.SetParity('E'));
    EXPECT_EQ(port.Read(buf, 4, 0), 0u);
    EXPECT_EQ(port.WriteString("x"), 0u);
    EXPECT_EQ(port.WriteByte('x'), 0u);
    EXPECT_FALSE(port.WaitAndPurgeInput(0));
}

TEST(SerCommSettingsText, AnyShapeGivesAnOpenCode)
{
    DeviceBoxRecorder boxes;
    CSerComm port;
    std::mt19937 random(7);
    const std::string alphabet = "COM1234567890:,.NEOMS\\/ -x";
    for (int i = 0; i < 3000; ++i) {
        std::string text;
        int length = std::uniform_int_distribution<int>(0, 24)(random);
        for (int j = 0; j < length; ++j) {
            bool anyByte = std::uniform_int_distribution<int>(0, 9)(random) == 0;
            text += anyByte ? char(std::uniform_int_distribution<int>(1, 255)(random))
                            : alphabet[std::uniform_int_distribution<size_t>(0, alphabet.size() - 1)(random)];
        }
        int r = port.Open(CString(text.c_str()));
        EXPECT_TRUE(r <= 0 && r >= -7) << text;
        port.Close();
    }
}
