// Intel-hex flashing against the simulator's loader on a pty: binary records
// one at a time with their answers, the retries and the Retry/Cancel box, and
// the image the loader kept checked against objcopy's reading of the file.
#include <gtest/gtest.h>

#include <string>

#include "devcomm/WireConstants.h"
#include "device/flashing/HexImage.h"
#include "device/object/Device.h"
#include "framework/qt/MessageBox.h"
#include "tests/device/pty/HexFlashOnPty.h"
#include "tools/devsim/SimHexLoader.h"

using namespace device_pty;

namespace {

using devsim::SimHexLoader;

// A firmware file above 64 KiB (an extended linear address record first) whose
// data holds every byte value, the frame bytes SYN and ':' among them.
std::string FirmwareText(int records)
{
    std::string text = HexRecord(4, 0, {0x00, 0x01});
    for (int r = 0; r < records; ++r) {
        Bytes data;
        for (int i = 0; i < 16; ++i)
            data.push_back((unsigned char)(r * 16 + i));
        text += HexRecord(0, 0x2000 + r * 16, data);
    }
    return text + ":00000001FF\r\n";
}

class HexFlashRecordsOnPty : public HexFlashOnPty {
protected:
    void SetUp() override
    {
        HexFlashOnPty::SetUp();
        SimulateLoader(devsim::Profile::LoadNamed("corded-9600"), "COM3:9600,N,8,1");
    }
    std::string WriteFile(const std::string& text) { return WriteHexFile("F.hex", text); }
    // The loader's fixed-link switch, as the flashing sends it; true once the
    // loader has taken it (at most a few seconds).
    bool Switch()
    {
        port.WriteString(CString("\x16"
                                 "A\r"));
        for (int i = 0; i < 300 && !loader->InLoaderMode(); ++i)
            usleep(10000);
        return loader->InLoaderMode();
    }
};

const CString kPrefix = "Failed to flash F.hex into device\r\n";

// Record 1 is answered twice with silence, then with ACK: it goes out three
// times and no box appears; the loader ends up with exactly objcopy's image.
TEST_F(HexFlashRecordsOnPty, RecordsFlashedOneByOneWithTwoSilentAnswers)
{
    const std::string path = WriteFile(FirmwareText(20));
    CHexImage image(path.c_str());
    ASSERT_TRUE(image.Load(nullptr));
    loader->Script(1, {SimHexLoader::kSilent, SimHexLoader::kSilent});
    ASSERT_TRUE(Switch());
    CString message;
    EXPECT_TRUE(device.WriteHexRecords(image, nullptr, kPrefix, message));
    EXPECT_TRUE(message.IsEmpty());
    EXPECT_TRUE(boxes.Calls().empty());
    EXPECT_TRUE(loader->Completed());
    EXPECT_EQ(loader->Records(), 22u);     // the address record, 20 data records, the end record
    EXPECT_EQ(loader->Sends(), 22u + 2u);  // record 1 three times

    const devsim::LoadedImage loaded = loader->Image();
    EXPECT_EQ(loaded.base, 0x12000u);
    EXPECT_EQ(loaded.bytes, ObjcopyBinary(path, "--gap-fill 0xff"));
}

// Three refusals bring the box with its exact text; Retry gives the record
// three more sends, Cancel ends the flash with the failure text.
TEST_F(HexFlashRecordsOnPty, RetryThenCancelAfterRefusedRecords)
{
    CHexImage image(WriteFile(FirmwareText(3)).c_str());
    ASSERT_TRUE(image.Load(nullptr));
    const int nak = wire::NAK;
    loader->Script(2, {nak, nak, nak, nak, nak, nak});
    boxes.Answer(IDRETRY);
    boxes.Answer(IDCANCEL);
    ASSERT_TRUE(Switch());
    CString message;
    EXPECT_FALSE(device.WriteHexRecords(image, nullptr, kPrefix, message));
    EXPECT_EQ(message, kPrefix + "Error communicating with device");
    ASSERT_EQ(boxes.Calls().size(), 2u);
    for (const MessageBoxCall& call : boxes.Calls()) {
        EXPECT_EQ(call.text, CString("Communication error occurred during flash operation. \r\n\r\n"
                                     "WARNING: Canceling the flash operation could leave the \r\n"
                                     "\t    unit in an inoperable state.  Please check  \r\n"
                                     "\t    your serial cable connection and retry."));
        EXPECT_EQ(call.type, MB_RETRYCANCEL | MB_ICONEXCLAMATION);
    }
    EXPECT_EQ(loader->Sends(), 2u + 6u);
    EXPECT_FALSE(loader->Completed());
}

// A loader that answers 0xFE to every record is flashed as well as one that says ACK.
TEST_F(HexFlashRecordsOnPty, LoaderAnsweringFEIsFlashed)
{
    CHexImage image(WriteFile(FirmwareText(4)).c_str());
    ASSERT_TRUE(image.Load(nullptr));
    loader->SetAnswers(0xFE, SimHexLoader::kSilent);
    ASSERT_TRUE(Switch());
    CString message;
    EXPECT_TRUE(device.WriteHexRecords(image, nullptr, kPrefix, message));
    EXPECT_TRUE(loader->Completed());
    EXPECT_EQ(loader->Sends(), 6u);
}

}  // namespace
