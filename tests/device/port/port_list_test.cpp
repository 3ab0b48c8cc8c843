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
        // This folder's UARTs are none of the machine's consoles.
        SetConsoleFiles((root / "no-console").string(), (root / "no-console").string());
    }
    void TearDown() override
    {
        SetConsoleFiles("", "");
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

// A terminal the kernel's console is written to (the active console's, or one
// /proc/consoles lists) is no port: it is left out, never asked whether it has
// hardware, and the others keep their order.
TEST_F(PortFolder, TheSystemConsoleIsNoPortAndIsNeverOpened)
{
    for (const char* name : {"ttyUSB0", "ttyUSB1", "ttyS0", "ttyS1", "ttyS2"})
        Device(name);
    ById("usb-Console_Adapter-if00", "ttyUSB1");
    ById("usb-Maker_Scanner_1-if00", "ttyUSB0");
    const fs::path active = root / "console-active";
    const fs::path consoles = root / "consoles";
    std::ofstream(active) << "tty0 ttyS1\n";
    std::ofstream(consoles) << "ttyS1                -W- (EC p a)    4:65\n"
                               "ttyUSB1              -W- (E  p  )  188:1\n"
                               "tty0                 -WU (E     )    4:1\n";
    SetConsoleFiles(active.string(), consoles.string());
    std::vector<std::string> asked;
    const auto answers = [&](const std::string& path) {
        asked.push_back(fs::path(path).filename().string());
        return true;
    };
    const std::vector<std::string> expected = {r + "/serial/by-id/usb-Maker_Scanner_1-if00", r + "/ttyS0",
                                               r + "/ttyS2"};
    EXPECT_EQ(Paths(OrderSerialPorts(PortsInFolder(r, answers), CStringArray())), expected);
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (std::vector<std::string>{"ttyS0", "ttyS2"}));
    // The list the port counts COMn by, on this folder (its UARTs as this machine's answer).
    SetPortFolder(r);
    const std::vector<std::string> listed = Paths(ListSerialPorts());
    EXPECT_EQ(listed.front(), expected.front());
    for (const char* console : {"/ttyS1", "/ttyUSB1", "/serial/by-id/usb-Console_Adapter-if00"})
        EXPECT_EQ(std::count(listed.begin(), listed.end(), r + console), 0) << console;
    // Without those files nothing is left out.
    SetConsoleFiles((root / "none").string(), (root / "none").string());
    EXPECT_EQ(PortsInFolder(r, answers).size(), 5u);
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
