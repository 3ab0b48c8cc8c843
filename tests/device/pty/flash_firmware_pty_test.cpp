// Flashing an Intel-hex file end to end against the simulator on a pty: the
// compatibility check, the conversion that finds a corrupt file before the
// device is touched, the loader's fixed link, every record and the image the
// loader kept, checked against objcopy.
#include <memory>

#include "device/flashing/HexImage.h"
#include "tests/device/pty/HexFlashOnPty.h"
#include "tools/devsim/SimConnection.h"
#include "tools/devsim/SimHexLoader.h"

using namespace device_pty;

namespace {

class FlashFirmwareOnPty : public HexFlashOnPty {
protected:
    void SetUp() override
    {
        HexFlashOnPty::SetUp();
        // A loader with the fixed 115200 link (status code EEEF).
        SimulateLoader(
            devsim::Profile::Parse(ProfileText("9600,N,8,1", "EEEF", "31205370-012"), "loader"), "COM3:9600,N,8,1",
            [this](devsim::DeviceSimulator& s) { link = std::make_unique<devsim::SimConnection>(s, 115200); });
        device.m_nDeviceStatusCode = 0xEEEF;
        device.m_DeviceName.m_BaseNumber = "31205370";
        device.m_DeviceName.m_Revision = 12;
    }
    std::string Firmware(int adjustLast = 0)
    {
        std::string text;
        for (int r = 0; r < 12; ++r) {
            Bytes data;
            for (int i = 0; i < 16; ++i)
                data.push_back((unsigned char)(r * 21 + i * 13));
            text += HexRecord(0, 0x0100 + r * 16, data, r == 11 ? adjustLast : 0);
        }
        return text + ":00000001FF\r\n";
    }

    std::unique_ptr<devsim::SimConnection> link;
};

}  // namespace

TEST_F(FlashFirmwareOnPty, FileFlashedOverTheLoadersLink)
{
    const std::string path = WriteHexFile("35370013.hex", Firmware());
    CString message;
    boxes.Answer(IDCANCEL);  // a failing link ends the test instead of retrying
    ASSERT_TRUE(device.FlashFirmwareFile(path.c_str(), message));
    EXPECT_EQ(message, CString(("Successfully flashed " + path).c_str()));
    EXPECT_TRUE(boxes.Calls().empty());
    EXPECT_TRUE(loader->Completed());
    EXPECT_EQ(loader->Records(), 13u);
    // The port stays at the loader's link; the caller connects again.
    EXPECT_EQ(Settings(), CString("COM3:115200,N,8,1"));

    EXPECT_EQ(loader->Image().base, 0x100u);
    EXPECT_EQ(loader->Image().bytes, ObjcopyBinary(path));
}

// A corrupt or incompatible file fails before anything reaches the device.
TEST_F(FlashFirmwareOnPty, NothingIsSentForAFileThatCannotBeFlashed)
{
    struct Case {
        std::string name, text, failure;
    } cases[] = {
        {"35370013.hex", Firmware(1), "The selected file is corrupt"},
        {"35370014.hex", Firmware().substr(0, Firmware().size() - 13), "The selected file is corrupt"},
        {"45370013.hex", Firmware(), "The selected file is incompatible with the connected device"},
        // A file far larger than any firmware (sparse: no disk used) is refused before it is read.
        {"35370015.hex", Firmware(), "The selected file is too large for a firmware file"},
    };
    for (const Case& c : cases) {
        const std::string path = WriteHexFile(c.name, c.text);
        if (c.name == "35370015.hex") std::filesystem::resize_file(path, uintmax_t(5) << 30);
        CString message;
        EXPECT_FALSE(device.FlashFirmwareFile(path.c_str(), message)) << c.name;
        EXPECT_EQ(message, CString(("Failed to flash " + path + " into device\r\n" + c.failure).c_str())) << c.name;
    }
    usleep(200000);
    EXPECT_EQ(sim->ReceivedCount(), 0u);
    EXPECT_FALSE(loader->InLoaderMode());
    EXPECT_EQ(Settings(), CString("COM3:9600,N,8,1"));

    CDevice portless;
    CString message;
    EXPECT_FALSE(portless.FlashFirmwareFile("x.hex", message));
    EXPECT_EQ(message, CString("Failed to flash x.hex into device\r\nUnable to open the comm port"));
}
