// Intel-hex flashing against the simulator's loader on a pty: binary records
// one at a time with their answers, the retries and the Retry/Cancel box, and
// the image the loader kept checked against objcopy's reading of the file.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/MessagePump.h"
#include "devcomm/WireConstants.h"
#include "device/Device.h"
#include "device/HexImage.h"
#include "device/SerComm.h"
#include "framework/qt/MessageBox.h"
#include "tools/devsim/DeviceSimulator.h"
#include "tools/devsim/SimHexLoader.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;
using devsim::SimHexLoader;

int argc = 1;
char name[] = "hex_flash_test";
char* argv[] = {name, nullptr};

std::string Record(unsigned type, unsigned address, const Bytes& data)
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
    hex(unsigned(-int(sum)));
    return text + "\r\n";
}

// A firmware file above 64 KiB (an extended linear address record first) whose
// data holds every byte value, the frame bytes SYN and ':' among them.
std::string FirmwareText(int records)
{
    std::string text = Record(4, 0, {0x00, 0x01});
    for (int r = 0; r < records; ++r) {
        Bytes data;
        for (int i = 0; i < 16; ++i)
            data.push_back((unsigned char)(r * 16 + i));
        text += Record(0, 0x2000 + r * 16, data);
    }
    return text + ":00000001FF\r\n";
}

class HexFlashOnPty : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }
    void SetUp() override
    {
        g_bEscapeAbort = 0;
        devsim::SimulatorOptions options;
        options.linkPath = (fs::temp_directory_path() / ("orv-hex-" + std::to_string(getpid()))).string();
        sim = std::make_unique<devsim::DeviceSimulator>(devsim::Profile::LoadNamed("corded-9600"), options);
        loader = std::make_unique<SimHexLoader>(*sim);
        sim->Start();
        ASSERT_EQ(port.Open(CString((sim->HostPath() + ":9600,N,8,1").c_str())), 0);
        device.m_pSerComm = &port;
    }
    void TearDown() override
    {
        sim->Stop();
        g_bEscapeAbort = 0;
    }
    std::string WriteFile(const std::string& text)
    {
        const std::string path = (fs::path(::testing::TempDir()) / ("orv_flash_" + std::to_string(getpid()) + ".hex")).string();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        return path;
    }
    // The loader's fixed-link switch, as the flashing sends it; true once the
    // loader has taken it (at most a few seconds).
    bool Switch()
    {
        port.WriteString(CString("\x16" "A\r"));
        for (int i = 0; i < 300 && !loader->InLoaderMode(); ++i)
            usleep(10000);
        return loader->InLoaderMode();
    }

    MessageBoxRecorder boxes;
    std::unique_ptr<devsim::DeviceSimulator> sim;
    std::unique_ptr<SimHexLoader> loader;
    CSerComm port;
    CDevice device;
};

const CString kPrefix = "Failed to flash F.hex into device\r\n";

// Record 1 is answered twice with silence, then with ACK: it goes out three
// times and no box appears; the loader ends up with exactly objcopy's image.
TEST_F(HexFlashOnPty, RecordsFlashedOneByOneWithTwoSilentAnswers)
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

    const std::string bin = path + ".bin";
    ASSERT_EQ(std::system(("objcopy -I ihex -O binary --gap-fill 0xff '" + path + "' '" + bin + "'").c_str()), 0);
    std::ifstream in(bin, std::ios::binary);
    const Bytes theirs{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const devsim::LoadedImage loaded = loader->Image();
    EXPECT_EQ(loaded.base, 0x12000u);
    EXPECT_EQ(loaded.bytes, theirs);
}

// Three refusals bring the box with its exact text; Retry gives the record
// three more sends, Cancel ends the flash with the failure text.
TEST_F(HexFlashOnPty, RetryThenCancelAfterRefusedRecords)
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
TEST_F(HexFlashOnPty, LoaderAnsweringFEIsFlashed)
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
