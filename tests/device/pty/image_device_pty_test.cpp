// The imager's own picture transfer against the simulator on a pty: an image
// sent into a frame buffer arrives and decodes (with the simulator's decoder) to
// the pixels sent, the header fields as the device reads them, a refused
// "imgput", and raw receives in modes 0, 1 and 8, whole and broken off.
#include <gtest/gtest.h>

#include <QApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "device/kinds/ImageDevice.h"
#include "device/port/SerComm.h"
#include "framework/qt/MessageBox.h"
#include "imaging/Dib.h"
#include "imaging/Tdx.h"
#include "services/MessagePump.h"
#include "tests/device/HangUpClock.h"
#include "tests/device/OffscreenPty.h"
#include "tools/devsim/DeviceSimulator.h"
#include "tools/devsim/SimImageReceive.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using devsim::SimImageReceive;

// A 24-bit colour picture: the device gets its gray levels.
std::unique_ptr<CDib> ColourPicture(int width, int height)
{
    std::vector<BYTE> header(sizeof(BITMAPINFOHEADER), 0);
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(header.data());
    h->biSize = 40, h->biWidth = width, h->biHeight = height, h->biPlanes = 1, h->biBitCount = 24;
    auto dib = std::make_unique<CDib>();
    EXPECT_TRUE(dib->Create(h, nullptr));
    dib->m_bGray = FALSE;  // a colour picture: its gray levels by weight
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            dib->SetPixel(CPoint(x, y), RGB(BYTE(x * 7 + y * 3), BYTE(200 - x * 5), BYTE((x * y) % 256)));
    return dib;
}

Bytes GraySamples(const CDib& dib, CRect region, int step)
{
    Bytes out;
    for (int y = region.top; y < region.bottom; y += step)
        for (int x = region.left; x < region.right; x += step)
            out.push_back(RgbToGray(dib.GetPixel(CPoint(x, y))));
    return out;
}

Bytes Pattern(int width, int height, bool binary)
{
    Bytes out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out.push_back(binary ? uint8_t(((x / 3 + y) % 4 == 0) || (y > height / 2 && x > 300))
                                 : uint8_t(x * 3 + y * 17 + (x % 7 == 0 ? 90 : 0)));
    return out;
}

Bytes BlockBytes(HGLOBAL block, size_t n)
{
    const auto* data = static_cast<const uint8_t*>(GlobalLock(block));
    Bytes out(data, data + n);
    GlobalUnlock(block);
    return out;
}

class ImageDeviceOnPty : public ::testing::Test {
protected:
    static void SetUpTestSuite() { offscreen_pty::StartApplication(); }
    void SetUp() override
    {
        g_bEscapeAbort = 0;
        devsim::SimulatorOptions options;
        options.linkPath = (fs::temp_directory_path() / ("orv-imagedev-" + std::to_string(getpid()))).string();
        sim = std::make_unique<devsim::DeviceSimulator>(devsim::Profile::LoadNamed("matrix-115200"), options);
        receiver = std::make_unique<SimImageReceive>(*sim);
        sim->Start();
        ASSERT_EQ(port.Open(CString((sim->HostPath() + ":115200,N,8,1").c_str())), 0);
        port.SetPortNumber(3);
        device.SetSerComm(&port);
    }
    void TearDown() override
    {
        sim->Stop();
        g_bEscapeAbort = 0;
    }
    // The last picture the device took, once it has one (at most a few seconds).
    devsim::FrameBufferImage Received(size_t count = 1)
    {
        for (int i = 0; i < 500 && receiver->Images().size() < count; ++i)
            usleep(10000);
        const auto images = receiver->Images();
        EXPECT_EQ(images.size(), count);
        return images.empty() ? devsim::FrameBufferImage{} : images.back();
    }
    // The raw header as the application's parser reads it, then the receive.
    HGLOBAL Receive(int mode, int* width, int* height)
    {
        char header[37] = {};
        EXPECT_EQ(port.Read(header, 36, 3000), 36u);
        EXPECT_EQ(std::string(header, 4), "]!!)");
        return device.ReceiveImage(header + 8, mode, width, height, TRUE);
    }
    // The port serves the next picture whole, whatever the receives before it met.
    void ExpectTheNextPictureWhole()
    {
        const Bytes bits = Pattern(400, 30, true);
        SimImageReceive::Push(*sim, 0, 400, 30, bits);
        int w = 0, h = 0;
        HGLOBAL block = Receive(0, &w, &h);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(BlockBytes(block, bits.size()), bits);
        GlobalFree(block);
    }

    MessageBoxRecorder boxes;
    std::unique_ptr<devsim::DeviceSimulator> sim;
    std::unique_ptr<SimImageReceive> receiver;
    CSerComm port;
    CImageDevice device;
};

TEST_F(ImageDeviceOnPty, ImageSentArrivesAndDecodesToTheSamePixels)
{
    const auto dib = ColourPicture(37, 23);
    const CRect region(3, 1, 34, 22);
    ASSERT_TRUE(device.SendImage(dib.get(), region, 2, 2));
    const devsim::FrameBufferImage got = Received();
    EXPECT_TRUE(got.valid);
    EXPECT_EQ(got.buffer, 2);
    EXPECT_EQ(got.header, "]!!)8bT("
                          "0016"
                          "0011"
                          "0003"
                          "0001"
                          "0034"
                          "0022"
                          "0002");
    EXPECT_EQ(got.pixels, GraySamples(*dib, region, 2));

    // A TDX image goes as it is, its whole body at step 1.
    CTdx tdx(dib.get());
    ASSERT_TRUE(device.SendImage(&tdx, CRect(0, 0, 37, 23), 1, 0));
    const devsim::FrameBufferImage whole = Received(2);
    EXPECT_TRUE(whole.valid);
    EXPECT_EQ(whole.pixels, GraySamples(*dib, CRect(0, 0, 37, 23), 1));
    EXPECT_TRUE(boxes.Calls().empty());
}

// The header's fields as the device reads them: the sampled size rounded up,
// and each field the last four characters of "0000" and the number.
TEST_F(ImageDeviceOnPty, HeaderFields)
{
    struct Case {
        CRect region;
        int step;
        const char* fields;
    } cases[] = {
        {CRect(0, 0, 640, 480), 2,
         "0320"
         "0240"
         "0000"
         "0000"
         "0640"
         "0480"
         "0002"},
        {CRect(12340, 0, 12345, 2), 1,
         "0005"
         "0002"
         "2340"
         "0000"
         "2345"
         "0002"
         "0001"},
        {CRect(-1, 0, 6, 1), 3,
         "0003"
         "0001"
         "00-1"
         "0000"
         "0006"
         "0001"
         "0003"},
    };
    CTdx flat;
    ASSERT_TRUE(flat.CreateGray(CSize(640, 480)));
    size_t count = 0;
    for (const Case& c : cases) {
        ASSERT_TRUE(device.SendTdxImage(&flat, c.region, c.step, 1));
        const devsim::FrameBufferImage got = Received(++count);
        EXPECT_EQ(got.header, std::string("]!!)8bT(") + c.fields);
        EXPECT_TRUE(got.valid) << c.fields;
    }
}

TEST_F(ImageDeviceOnPty, NothingIsSentForABadRegionOrARefusedCommand)
{
    CTdx flat;
    ASSERT_TRUE(flat.CreateGray(CSize(16, 16)));
    EXPECT_FALSE(device.SendTdxImage(&flat, CRect(0, 0, 16, 16), 0, 1));
    EXPECT_FALSE(device.SendTdxImage(&flat, CRect(0, 0, 16, 16), -2, 1));
    EXPECT_FALSE(device.SendTdxImage(&flat, CRect(4, 4, 4, 16), 1, 1));
    EXPECT_FALSE(device.SendTdxImage(&flat, CRect(4, 9, 8, 2), 1, 1));
    usleep(200000);
    EXPECT_EQ(sim->ReceivedCount(), 0u);

    receiver->SetRefuse(true);
    EXPECT_FALSE(device.SendTdxImage(&flat, CRect(0, 0, 16, 16), 1, 1));
    usleep(300000);
    // The command went out, and nothing after it.
    EXPECT_EQ(sim->Received(), std::string("\x16M\rimgput1N."));
    EXPECT_TRUE(receiver->Images().empty());
}

// Modes 0 and 1 give one byte per pixel; mode 8 the code bytes, which the
// program's own TDX decoder turns into the pixels the simulator coded.
TEST_F(ImageDeviceOnPty, RawReceivesInEachMode)
{
    for (int mode : {0, 1, 8}) {
        const int width = mode == 8 ? 64 : 400, height = mode == 8 ? 20 : 30;
        const Bytes pixels = Pattern(width, height, mode != 8);
        SimImageReceive::Push(*sim, mode, width, height, pixels);
        int w = 0, h = 0;
        HGLOBAL block = Receive(mode, &w, &h);
        ASSERT_NE(block, nullptr) << mode;
        EXPECT_EQ(w, width);
        EXPECT_EQ(h, height);
        EXPECT_EQ(GlobalSize(block), size_t(1.5 * width * height)) << mode;
        if (mode == 8) {
            const Bytes code = devsim::SimImageReceive::EncodeNibbleDelta(pixels);
            const Bytes got = BlockBytes(block, GlobalSize(block));
            EXPECT_EQ(Bytes(got.begin(), got.begin() + code.size()), code);
            EXPECT_TRUE(std::all_of(got.begin() + code.size(), got.end(), [](uint8_t b) { return b == 0; }));
            CTdx tdx(got.data(), UINT(code.size()), w, h, FALSE);
            Bytes decoded(size_t(w) * h);
            tdx.GetGrayPixels(decoded.data());
            EXPECT_EQ(decoded, pixels);
        } else {
            EXPECT_EQ(BlockBytes(block, pixels.size()), pixels) << mode;
        }
        GlobalFree(block);
    }
}

// A device that stops sending: the receive ends 500 ms after the last byte,
// also in the middle of a nibble group, and gives no picture.
TEST_F(ImageDeviceOnPty, StopsWhenTheDeviceStops)
{
    const Bytes pixels = Pattern(64, 20, false);
    const Bytes code = SimImageReceive::EncodeNibbleDelta(pixels);
    // A byte in the middle that starts an escape: its group needs one more byte.
    size_t cut = code.size() / 2;
    while ((code[cut] >> 4) != 8)
        ++cut;
    SimImageReceive::Push(*sim, 8, 64, 20, pixels, cut + 1);
    int w = 0, h = 0;
    const auto start = std::chrono::steady_clock::now();
    HGLOBAL block = Receive(8, &w, &h);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(450));
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(w, 64);

    const Bytes bits = Pattern(400, 30, true);
    for (size_t sent : {size_t(0), size_t(100)}) {
        SimImageReceive::Push(*sim, 0, 400, 30, bits, sent);
        EXPECT_EQ(Receive(0, &w, &h), nullptr) << sent;
    }
    ExpectTheNextPictureWhole();
}

// Run bytes of one pixel each, every 40 ms, count of them: the 400 of a 40 x 10
// picture would take 16 s.
class RunTrickle {
public:
    explicit RunTrickle(devsim::DeviceSimulator& sim, unsigned count = 400)
        : m_talker([this, &sim, count] {
              for (unsigned i = 0; i < count && !m_stop; ++i) {
                  sim.SendBytes(std::string(1, '\x01'));
                  usleep(40000);
              }
          })
    {}
    ~RunTrickle()
    {
        m_stop = true;
        m_talker.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::thread m_talker;
};

TEST_F(ImageDeviceOnPty, ATrickleEndsAtTheDeadlineOrAtEsc)
{
    const Bytes none;
    int w = 0, h = 0;
    {
        SimImageReceive::Push(*sim, 1, 40, 10, none, 0);
        RunTrickle trickle(*sim);
        const auto start = std::chrono::steady_clock::now();
        // The trickle brings the whole picture; only the deadline (600 bytes
        // at most, twice their time at 115200 baud and a second) makes it none.
        EXPECT_EQ(Receive(1, &w, &h), nullptr);
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1050));
    }
    char rest[256];
    while (port.Read(rest, sizeof rest, 150) > 0) {
    }
    {
        SimImageReceive::Push(*sim, 1, 40, 10, none, 0);
        RunTrickle trickle(*sim);
        // ESC at the second pump. The receive stops at its next look; a receive
        // that read on would pump for every few bytes (its gauge) until the
        // deadline or the picture's end.
        int pumps = 0, afterEsc = 0;
        auto previous = SetMessagePump([&] {
            if (g_bEscapeAbort) ++afterEsc;
            if (++pumps == 2) g_bEscapeAbort = 1;
        });
        EXPECT_EQ(Receive(1, &w, &h), nullptr);
        SetMessagePump(previous);
        EXPECT_LE(afterEsc, 3);
    }
    EXPECT_EQ(QThread::currentThread()->priority(), QThread::NormalPriority);
    // After ESC the port serves the next picture whole.
    g_bEscapeAbort = 0;
    while (port.Read(rest, sizeof rest, 150) > 0) {
    }
    ExpectTheNextPictureWhole();
}

// A device that hangs up in the middle of a picture ends the receive at once,
// with no picture; it serves the next one once it is back.
TEST_F(ImageDeviceOnPty, AHangUpEndsTheReceiveAtOnce)
{
    const Bytes none;
    int w = 0, h = 0;
    {
        SimImageReceive::Push(*sim, 1, 40, 10, none, 0);
        RunTrickle trickle(*sim);
        device_test::HangUpClock clock;
        std::thread hangUp([&] {
            usleep(300000);
            sim->HangUp();
            clock.HungUp();
        });
        EXPECT_EQ(Receive(1, &w, &h), nullptr);
        hangUp.join();
        // Not a read waited out on the dead port.
        EXPECT_LE(clock.WaitsRunOut(), 1);
        EXPECT_FALSE(port.IsOpen());
    }
    sim->Replug();
    ASSERT_TRUE(port.OnPortArrival(sim->HostPath().c_str()));
    ExpectTheNextPictureWhole();
}

TEST_F(ImageDeviceOnPty, SizesOutsideTheRangeReceiveNothing)
{
    int w = -1, h = -1;
    for (const char* size : {"00000000", "06400000", "00000480", "50000480", "06409999", "0640"})
        EXPECT_EQ(device.ReceiveImage(size, 0, &w, &h, FALSE), nullptr) << size;
    EXPECT_EQ(device.ReceiveImage("06400480", 3, &w, &h, FALSE), nullptr);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
}

}  // namespace
