// The port list: adapters first by their stable names, UARTs with hardware
// after them, the settings' own ports last, each with what the system knows;
// on a folder standing for /dev, and on the machine's own ports through Qt
// Serial Port.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "device/port/PortList.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Paths(const std::vector<SerialPortInfo>& ports)
{
    std::vector<std::string> out;
    for (const SerialPortInfo& port : ports)
        out.push_back(static_cast<const char*>(port.path));
    return out;
}

class PortFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("orv-portlist-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "serial" / "by-id");
        r = root.string();
    }
    void TearDown() override
    {
        SetPortFolder("");
        fs::remove_all(root);
    }
    void Device(const char* name) { std::ofstream(root / name) << ""; }
    void ById(const char* link, const char* device)
    {
        fs::create_symlink(std::string("../../") + device, root / "serial" / "by-id" / link);
    }
    fs::path root;
    std::string r;
};

}  // namespace

TEST(PortList, ComparePortNamesSortsShorterFirstThenWithoutCase)
{
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"COM1", "COM10", -1},
        {"COM10", "COM2", 1},
        {"COM2", "com2", 0},
        {"COM2", "COM3", -1},
        {"/dev/ttyS9", "/dev/ttyS10", -1},
        {"/dev/ttyUSB0", "/dev/ttyACM0", 1},
        {"", "COM1", -1},
    };
    for (const auto& c : cases) {
        CString a(c.a), b(c.b);
        int r = ComparePortNames(&a, &b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST_F(PortFolder, AdaptersComeFirstByTheirStableNamesThenUartsWithHardwareThenNamedPorts)
{
    for (const char* name : {"ttyUSB0", "ttyUSB1", "ttyUSB10", "ttyACM0", "ttyS0", "ttyS1", "ttyS10", "ttyS2", "tty0",
                             "ttyprintk", "null"})
        Device(name);
    // The by-id names order the adapters, whatever their kernel numbers.
    ById("usb-Zeta_Imager_9-if00", "ttyUSB0");
    ById("usb-Alpha_Scanner_123-if00-port0", "ttyUSB1");
    ById("usb-Maker_Base_77-if00", "ttyACM0");
    ById("usb-Unplugged-if00", "ttyGONE");  // a dangling link lists nothing
    CStringArray extra;
    extra.Add("/tmp/orv-sim-link");
    extra.Add((root / "ttyUSB0").c_str());  // the same device as a listed entry: not twice
    extra.Add((root / "serial/by-id/usb-Alpha_Scanner_123-if00-port0").c_str());
    extra.Add("");
    const auto answers = [](const std::string& path) { return !path.ends_with("ttyS1"); };
    const std::vector<SerialPortInfo> list = OrderSerialPorts(PortsInFolder(r, answers), extra);

    EXPECT_EQ(Paths(list), (std::vector<std::string>{
                               r + "/serial/by-id/usb-Alpha_Scanner_123-if00-port0",
                               r + "/serial/by-id/usb-Maker_Base_77-if00",
                               r + "/serial/by-id/usb-Zeta_Imager_9-if00",
                               r + "/ttyUSB10",
                               r + "/ttyS0",
                               r + "/ttyS2",
                               r + "/ttyS10",
                               "/tmp/orv-sim-link",
                           }));
    EXPECT_EQ(list[0].device, (root / "ttyUSB1").c_str());
    EXPECT_EQ(list[0].kind, SerialPortInfo::Kind::Adapter);
    EXPECT_EQ(list[0].Description(), "usb-Alpha_Scanner_123-if00-port0");
    EXPECT_EQ(list[3].kind, SerialPortInfo::Kind::Adapter);
    EXPECT_EQ(list[4].Description(), "built-in serial port");
    EXPECT_EQ(list[4].kind, SerialPortInfo::Kind::Uart);
    EXPECT_EQ(list[7].kind, SerialPortInfo::Kind::Named);
    EXPECT_EQ(list[7].Description(), "not connected");
}

TEST_F(PortFolder, WhatUdevKnowsDescribesAnAdapterWithoutAStableName)
{
    struct Case {
        const char* vendor;
        const char* product;
        const char* serial;
        const char* description;
    } cases[] = {
        {"FTDI", "FT232R USB UART", "A1B2C3", "FTDI FT232R USB UART, serial A1B2C3"},
        {"", "Scanner", "", "Scanner"},
        {"", "", "77", "serial 77"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        SerialPortInfo port;
        port.path = port.device = "/dev/ttyUSB0";
        port.kind = SerialPortInfo::Kind::Adapter;
        port.vendor = c.vendor;
        port.product = c.product;
        port.serialNumber = c.serial;
        EXPECT_EQ(port.Description(), c.description);
    }
}

TEST_F(PortFolder, AStableNameFollowsTheDeviceItNames)
{
    Device("ttyUSB0");
    Device("ttyUSB3");
    ById("usb-Maker_Scanner_123-if00-port0", "ttyUSB3");
    ById("usb-Maker_Scanner_123-if01-port0", "ttyUSB3");
    SetPortFolder(r);
    // The kernel's name gives the link; of several, the first by name every time.
    EXPECT_EQ(StablePortName((root / "ttyUSB3").c_str()),
              (root / "serial/by-id/usb-Maker_Scanner_123-if00-port0").c_str());
    EXPECT_EQ(StablePortName((root / "ttyUSB0").c_str()), (root / "ttyUSB0").c_str());
    EXPECT_EQ(StablePortName("/tmp/no-such-port"), "/tmp/no-such-port");
    EXPECT_TRUE(
        SamePortDevice((root / "ttyUSB3").c_str(), (root / "serial/by-id/usb-Maker_Scanner_123-if01-port0").c_str()));
    EXPECT_FALSE(SamePortDevice((root / "ttyUSB3").c_str(), (root / "ttyUSB0").c_str()));
    EXPECT_FALSE(SamePortDevice("", ""));
    // The folder stands for the machine's ports in the list.
    EXPECT_EQ(Paths(ListSerialPorts()),
              (std::vector<std::string>{r + "/serial/by-id/usb-Maker_Scanner_123-if00-port0", r + "/ttyUSB0"}));
}

TEST(PortList, TheMachinesOwnPortsComeFromQtSerialPort)
{
    const std::vector<SerialPortInfo> list = ListSerialPorts();
    bool uarts = false;
    for (const SerialPortInfo& port : list) {
        EXPECT_EQ(port.path.Left(5), "/dev/") << static_cast<const char*>(port.path);
        EXPECT_TRUE(fs::exists(static_cast<const char*>(port.device))) << static_cast<const char*>(port.device);
        // Every UART listed has hardware; none comes before an adapter.
        if (port.kind == SerialPortInfo::Kind::Uart) {
            EXPECT_TRUE(SerialDeviceAnswers(static_cast<const char*>(port.device)));
            uarts = true;
        }
        EXPECT_FALSE(uarts && port.kind == SerialPortInfo::Kind::Adapter);
    }
}
