// Flashing an Intel-hex file end to end against the simulator on a pty: the
// compatibility check, the conversion that finds a corrupt file before the
// device is touched, the loader's fixed link, every record and the image the
// loader kept, checked against objcopy.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "device/HexImage.h"
#include "tests/device/pty/DeviceOnPty.h"
#include "tools/devsim/SimConnection.h"
#include "tools/devsim/SimHexLoader.h"

using namespace device_pty;

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// Builds one Intel-hex line: count, 16-bit address, type, data and a checksum that brings the sum
// of the bytes to zero modulo 256. A nonzero adjust spoils only the checksum and leaves the rest
// of the line well formed.
std::string Record(unsigned type, unsigned address, const Bytes& data, int adjust = 0)
{
    unsigned sum = unsigned(data.size()) + (address >> 8) + (address & 0xFF) + type;
    char buffer[8];
    std::string text = ":";
    auto hex = [&](unsigned v) {
        std::snprintf(buffer, sizeof buffer, "%02X", v & 0xFF);
        text += buffer;
    };
    hex(unsigned(data.size()));
    hex(address >> 8);
    hex(address & 0xFF);
    hex(type);
    for (unsigned char b : data) {
        hex(b);
        sum += b;
    }
    // For the first record of Firmware() the sum is 0x10 + 0x01 + 0x00 + 0x00 + 1560 = 1577
    // (0x629), so the checksum is D7; with adjust 1 it becomes D8.
    hex(unsigned(-int(sum) + adjust));
    return text + "\r\n";
}

class FlashFirmwareOnPty : public DeviceOnPty {
protected:
    void SetUp() override
    {
        DeviceOnPty::SetUp();
        // A loader with the fixed 115200 link (status code EEEF).
        Simulate(devsim::Profile::Parse(ProfileText("9600,N,8,1", "EEEF", "31205370-012"), "loader"),
                 [this](devsim::DeviceSimulator& s) {
                     link = std::make_unique<devsim::SimConnection>(s, 115200);
                     loader = std::make_unique<devsim::SimHexLoader>(s);
                 });
        ASSERT_EQ(port.Open("COM3:9600,N,8,1"), 0);
        // The test sets the identity by hand instead of asking the simulator for it, so these
        // values must agree with the profile above: EEEF and 31205370-012.
        device.m_nDeviceStatusCode = 0xEEEF;
        device.m_DeviceName.m_BaseNumber = "31205370";
        device.m_DeviceName.m_Revision = 12;
        // The process id keeps test processes running at the same time out of each other's files.
        folder = fs::path(::testing::TempDir()) / ("orv_flashfw_" + std::to_string(getpid()));
        fs::create_directories(folder);
    }
    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = (folder / name).string();
        // Binary mode keeps the CR LF line ends as they are. The temporary stream closes at the
        // end of this statement, so the file is complete before its path is handed out.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        return path;
    }
    // Twelve records of 16 bytes fill 0x0100 to 0x01BF without a gap. adjustLast reaches only the
    // last data record, so the corruption comes after eleven good ones.
    std::string Firmware(int adjustLast = 0)
    {
        std::string text;
        for (int r = 0; r < 12; ++r) {
            Bytes data;
            for (int i = 0; i < 16; ++i)
                data.push_back((unsigned char)(r * 21 + i * 13));
            text += Record(0, 0x0100 + r * 16, data, r == 11 ? adjustLast : 0);
        }
        return text + ":00000001FF\r\n";
    }

    fs::path folder;
    std::unique_ptr<devsim::SimConnection> link;
    std::unique_ptr<devsim::SimHexLoader> loader;
};

}  // namespace

TEST_F(FlashFirmwareOnPty, FileFlashedOverTheLoadersLink)
{
    const std::string path = Write("35370013.hex", Firmware());
    CString message;
    boxes.Answer(IDCANCEL);  // a failing link ends the test instead of retrying
    ASSERT_TRUE(device.FlashFirmwareFile(path.c_str(), message));
    EXPECT_EQ(message, CString(("Successfully flashed " + path).c_str()));
    EXPECT_TRUE(boxes.Calls().empty());
    EXPECT_TRUE(loader->Completed());
    // Twelve data records and the end record.
    EXPECT_EQ(loader->Records(), 13u);
    // The port stays at the loader's link; the caller connects again.
    EXPECT_EQ(Settings(), CString("COM3:115200,N,8,1"));

    const std::string bin = path + ".bin";
    ASSERT_EQ(std::system(("objcopy -I ihex -O binary '" + path + "' '" + bin + "'").c_str()), 0);
    std::ifstream in(bin, std::ios::binary);
    // The braces make this a variable; with parentheses it could be parsed as a function
    // declaration.
    const Bytes theirs{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A raw binary carries no addresses, so the load address needs its own check.
    EXPECT_EQ(loader->Image().base, 0x100u);
    EXPECT_EQ(loader->Image().bytes, theirs);
}

// A corrupt or incompatible file fails before anything reaches the device.
TEST_F(FlashFirmwareOnPty, NothingIsSentForAFileThatCannotBeFlashed)
{
    // The first case has a wrong checksum in its last data record, the second lacks the
    // 13-character end record, and the third is a sound file whose name does not fit the device.
    struct Case {
        std::string name, text, failure;
    } cases[] = {
        {"35370013.hex", Firmware(1), "The selected file is corrupt"},
        {"35370014.hex", Firmware().substr(0, Firmware().size() - 13), "The selected file is corrupt"},
        {"45370013.hex", Firmware(), "The selected file is incompatible with the connected device"},
    };
    for (const Case& c : cases) {
        const std::string path = Write(c.name, c.text);
        CString message;
        EXPECT_FALSE(device.FlashFirmwareFile(path.c_str(), message)) << c.name;
        EXPECT_EQ(message, CString(("Failed to flash " + path + " into device\r\n" + c.failure).c_str())) << c.name;
    }
    // Gives any bytes sent by mistake time to reach the simulator before they are counted.
    usleep(200000);
    EXPECT_EQ(sim->ReceivedCount(), 0u);
    EXPECT_FALSE(loader->InLoaderMode());
    EXPECT_EQ(Settings(), CString("COM3:9600,N,8,1"));

    // A device whose port was never opened reports the port failure, even though x.hex was never
    // written.
    CDevice portless;
    CString message;
    EXPECT_FALSE(portless.FlashFirmwareFile("x.hex", message));
    EXPECT_EQ(message, CString("Failed to flash x.hex into device\r\nUnable to open the comm port"));
}
