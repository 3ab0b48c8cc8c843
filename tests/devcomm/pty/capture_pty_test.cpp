// Snapshots, pushes and preview between the host's command handler and the
// simulated imagers over a real pseudo-terminal: a plain imager pushes raw
// 8-bit and 1-bit pictures and JPEG streams, a matrix imager reports its
// trigger and ships the window it is asked for, and preview runs until the
// user switches it off.
#include <gtest/gtest.h>

#include <jpeglib.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "devcomm/DeviceCommandHandler.h"
#include "tests/devcomm/ApplicationSink.h"
#include "tests/strings/OutsideTool.h"
#include "tests/tools/devsim/PtyLink.h"
#include "tools/devsim/DeviceSimulator.h"
#include "tools/devsim/ImageShipper.h"
#include "tools/devsim/SimCapture.h"

using namespace std::chrono_literals;
using devsim::DeviceSimulator;
using devsim::Picture;
using devsim::Profile;
using handlertest::ReceivedImage;
using handlertest::RecordingApplication;

namespace {

const char* const PictureName = "card-64x48.pgm";

// The picture's columns left..right-1 and rows top..bottom-1, every step-th,
// worked out here rather than by the simulator; binary as a 1-bit image reads.
std::string Window(const Picture& p, int left, int top, int right, int bottom, int step, bool binary)
{
    std::string out;
    for (int y = top; y < bottom; y += step)
        for (int x = left; x < right; x += step) {
            const uint8_t v = p.pixels[size_t(y) * p.width + x];
            out += static_cast<char>(binary ? (v < 128 ? 0x00 : 0xFF) : v);
        }
    return out;
}

// libjpeg's own reading of a stream's size, apart from the host's codec.
bool JpegSize(const std::string& stream, int* width, int* height)
{
    jpeg_decompress_struct d{};
    jpeg_error_mgr err{};
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(stream.data()), static_cast<unsigned long>(stream.size()));
    const bool ok = jpeg_read_header(&d, TRUE) == JPEG_HEADER_OK;
    *width = int(d.image_width);
    *height = int(d.image_height);
    jpeg_destroy_decompress(&d);
    return ok;
}

struct Imager : ::testing::Test {
    std::unique_ptr<DeviceSimulator> sim;
    std::unique_ptr<devsim::SimCapture> capture;
    std::unique_ptr<PtyLink> link;
    RecordingApplication app;
    std::unique_ptr<HDEVICE_COMMAND_HANDLER> handler;
    Picture picture = devsim::LoadNamedPicture(PictureName);

    void Start(const std::string& profile)
    {
        Profile p = Profile::LoadNamed(profile);
        p.line.rate = 115200;  // the rate the test link opens at
        sim = std::make_unique<DeviceSimulator>(std::move(p));
        capture = std::make_unique<devsim::SimCapture>(*sim, picture);
        sim->Start();
        link = std::make_unique<PtyLink>(sim->HostPath());
        ASSERT_TRUE(link->Ok());
        handler = std::make_unique<HDEVICE_COMMAND_HANDLER>(link.get(), link.get(), nullptr, &app);
        ASSERT_TRUE(handler->IdentifyDevice());
    }

    void TearDown() override
    {
        handler.reset();
        link.reset();
        if (sim) sim->Stop();
    }

    // Reads what the device sends until done, as the application's reader would.
    bool ReadUntil(const std::function<bool()>& done, std::chrono::seconds limit = 20s)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            handler->ProcessPendingInput();
        }
        return true;
    }
    bool Images(size_t n)
    {
        return ReadUntil([&] { return app.images.size() >= n; });
    }
};

TEST_F(Imager, APlainImagerPushesItsSnapshotRawAtEachDepth)
{
    Start("imager-plain");
    ASSERT_FALSE(handler->SupportsMatrixCommands(false));
    struct Case {
        int left, right, top, bottom, subsample, depth;
        int format;
    };
    const Case cases[] = {
        {8, 40, 4, 36, 1, 8, wire::image_ship::OneBytePerPixel},
        {0, 64, 0, 48, 2, 1, wire::image_ship::PackedBits},
    };
    size_t n = 0;
    for (const Case& c : cases) {
        ASSERT_TRUE(handler->CaptureImage(c.left, c.right, c.top, c.bottom, c.subsample, c.depth, true));
        ASSERT_TRUE(handler->IsCaptureArmed());
        capture->PullTrigger();
        ASSERT_TRUE(Images(++n)) << c.depth;
        const ReceivedImage& image = app.images.back();
        EXPECT_EQ(image.status, 1);
        EXPECT_EQ(image.format, c.format);
        EXPECT_EQ(image.width, (c.right - c.left) / c.subsample);
        EXPECT_EQ(image.height, (c.bottom - c.top) / c.subsample);
        EXPECT_EQ(image.decoded, Window(picture, c.left, c.top, c.right, c.bottom, c.subsample, c.depth == 1));
        EXPECT_EQ(image.activity, -1);  // not recorded here
    }
    EXPECT_TRUE(app.raw.empty());
}

TEST_F(Imager, AMatrixImagerReportsItsTriggerAndShipsTheWindow)
{
    Start("matrix-115200");
    ASSERT_TRUE(handler->SupportsMatrixCommands(false));
    ASSERT_TRUE(handler->CaptureImage(16, 48, 8, 40, 1, 8, false));
    sim->Call([&] { EXPECT_EQ(devsim::TriggerMode(sim->Device()), "5"); });
    capture->PullTrigger();
    ASSERT_TRUE(Images(1));
    const ReceivedImage& image = app.images[0];
    EXPECT_EQ(image.status, 1);
    EXPECT_EQ(image.format, wire::image_ship::Bitmap);
    EXPECT_EQ(image.width, 32);
    EXPECT_EQ(image.height, 32);
    EXPECT_EQ(image.decoded, Window(picture, 16, 8, 48, 40, 1, false));
    EXPECT_FALSE(handler->IsCaptureArmed());
    EXPECT_EQ(capture->TriggerEvents(), 1);
    // The device's own trigger mode came back.
    sim->Call([&] { EXPECT_EQ(devsim::TriggerMode(sim->Device()), "0"); });
    EXPECT_TRUE(sim->Log().Contains("IMGSNP1L1P,SHP8F16L8T47R39B1S8D."));

    // The host's trigger starts the same sequence.
    ASSERT_TRUE(handler->CaptureImage(0, 64, 0, 48, 2, 8, false));
    ASSERT_TRUE(handler->TriggerOn());
    ASSERT_TRUE(Images(2));
    EXPECT_EQ(app.images[1].width, 32);
    EXPECT_EQ(app.images[1].height, 24);
    EXPECT_EQ(app.images[1].decoded, Window(picture, 0, 0, 64, 48, 2, false));
}

TEST_F(Imager, AJpegPushIsDecodedAndAnOutsideReaderAgreesOnItsSize)
{
    Start("imager-plain");
    capture->Push(6);
    ASSERT_TRUE(Images(1));
    const ReceivedImage& image = app.images[0];
    ASSERT_EQ(image.status, 1) << image.text;
    EXPECT_EQ(image.format, wire::image_ship::Jpeg);
    EXPECT_EQ(image.width, picture.width);
    EXPECT_EQ(image.height, picture.height);
    ASSERT_EQ(image.decoded.size(), picture.pixels.size());
    long error = 0;
    for (size_t i = 0; i < picture.pixels.size(); ++i)
        error += std::abs(int(uint8_t(image.decoded[i])) - int(picture.pixels[i]));
    EXPECT_LE(error / long(picture.pixels.size()), 8);
    // The trailer that ended the stream is no scan data.
    EXPECT_TRUE(app.raw.empty());

    int width = 0, height = 0;
    ASSERT_TRUE(JpegSize(image.bytes, &width, &height));
    EXPECT_EQ(width, picture.width);
    EXPECT_EQ(height, picture.height);
    if (!outside_tool::Available("identify")) GTEST_SKIP() << "ImageMagick's identify is not installed";
    outside_tool::ScratchFolder folder;
    ASSERT_TRUE(folder.Ok());
    const std::string path = folder.File("pushed.jpg");
    outside_tool::WriteFile(path, std::vector<uint8_t>(image.bytes.begin(), image.bytes.end()));
    std::string report;
    ASSERT_TRUE(outside_tool::Capture("identify -format '%m %wx%h' '" + path + "'", &report));
    EXPECT_EQ(report, "JPEG 64x48");
}

TEST_F(Imager, PreviewStreamsUntilTheUserSwitchesItOff)
{
    Start("matrix-115200");
    // The user switches preview off when the fourth image is shown.
    app.onImage = [&] {
        if (app.images.size() == 4) handler->SetPreviewMode(false, 4, 6, 30, false);
    };
    ASSERT_TRUE(handler->SetPreviewMode(true, 2, 6, 30, false));
    ASSERT_TRUE(Images(4));
    for (const ReceivedImage& image : app.images) {
        EXPECT_EQ(image.status, 1);
        EXPECT_EQ(image.format, wire::image_ship::Jpeg);
        EXPECT_EQ(image.width, 32);
        EXPECT_EQ(image.height, 24);
    }
    // Nothing more is asked, and nothing more comes.
    ReadUntil([] { return false; }, 2s);
    EXPECT_EQ(app.images.size(), 4u);
    EXPECT_EQ(capture->PreviewRequests(), 4);
    EXPECT_EQ(capture->ImagesShipped(), 4);
    EXPECT_FALSE(handler->IsPreviewMode());
}

}  // namespace
