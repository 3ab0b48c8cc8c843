// The simulator's images, coded by its own coders, read by the host's image
// object: first as bytes, then shipped over a real pseudo-terminal.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <filesystem>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "devcomm/HComm.h"
#include "devcomm/HImage.h"
#include "devcomm/HTransferStatus.h"
#include "devcomm/WireConstants.h"
#include "tests/tools/devsim/PtyLink.h"
#include "tools/devsim/DeviceSimulator.h"
#include "tools/devsim/ImageShipper.h"
#include "tools/devsim/SimTaggedTransfer.h"

using namespace std::chrono_literals;
using devsim::Picture;

namespace {

// A row 64 pixels wide fills whole bytes at one bit per pixel, while one of 100 does not (100 / 8
// = 12.5), so the second picture also exercises rows that end inside a byte.
constexpr const char* kPictures[] = {"card-64x48.pgm", "page-100x40.pgm"};

// The F values whose coding keeps just black and white. Expected thresholds the picture for these
// and leaves the gray levels alone for the rest.
bool OneBit(int f) { return f == 1 || f == 2 || f == 4 || f == 7; }

// The pixels Decode should give back. For a one-bit F the cut lies at 128: a gray of 127 comes
// back as 0x00 and 128 as 0xFF.
std::vector<uint8_t> Expected(const Picture& p, int f)
{
    std::vector<uint8_t> e = p.pixels;
    if (OneBit(f))
        for (auto& v : e)
            v = v >= 128 ? 0xFF : 0x00;
    return e;
}

// Mean absolute difference per pixel, in gray levels. The length comes from a alone, so the caller
// must first make sure that b holds as many bytes, and a must not be empty.
double Distance(const std::vector<uint8_t>& a, const uint8_t* b)
{
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += std::abs(int(a[i]) - int(b[i]));
    return sum / double(a.size());
}

// Parses what arrived as the host does, decodes it and compares with the picture.
void ExpectDecodesTo(const std::string& bytes, bool framed, const Picture& p, int f, const std::string& what)
{
    HIMAGE image;
    // The length is passed along with the pointer because coded image data can contain zero bytes.
    HSTRING data(reinterpret_cast<const unsigned char*>(bytes.data()), unsigned(bytes.size()), true, false, false);
    // A failed ASSERT leaves this helper but not its caller, so the loop over the encodings still
    // tries the next one.
    ASSERT_EQ(image.ParseCommand(&data, framed), 1) << what;
    // A raw push names its encoding by its first bytes: run-length under the coded
    // header is F 0, and every TIFF is F 3 until the file's own depth is read.
    int announced = f;
    if (!framed && f == 7) announced = 0;
    if (!framed && (f == 1 || f == 2)) announced = 3;
    EXPECT_EQ(image.F, announced) << what;
    ASSERT_TRUE(image.Decode()) << what;
    EXPECT_EQ(image.OutputWidth, p.width) << what;
    EXPECT_EQ(image.OutputHeight, p.height) << what;
    // Must stop here on a mismatch: both comparisons below read expected.size() bytes from the
    // decoded buffer without checking its length.
    ASSERT_EQ(image.Pixels.Length, p.pixels.size()) << what;
    const std::vector<uint8_t> expected = Expected(p, f);
    // F 6 does not restore the pixels exactly, so it may be off by a mean of under 4 gray levels.
    // The other encodings must match byte for byte.
    if (f == 6)
        EXPECT_LT(Distance(expected, image.Pixels.Buffer), 4.0) << what;
    else
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), image.Pixels.Buffer)) << what;
}

}  // namespace

TEST(ImageShipper, EveryEncodingReadsBackThroughTheHost)
{
    for (const char* name : kPictures) {
        const Picture p = devsim::LoadNamedPicture(name);
        // Ten tagged and nine raw forms per picture. F 9 has no raw form: RawPush throws for it,
        // as the next test expects.
        for (int f = 0; f <= 9; ++f) {
            const std::string what = std::string(name) + " F " + std::to_string(f);
            ExpectDecodesTo(devsim::TaggedShip(p, f), true, p, f, "tagged " + what);
            if (f != 9) ExpectDecodesTo(devsim::RawPush(p, f), false, p, f, "raw " + what);
        }
    }
}

TEST(ImageShipper, RefusesWhatTheWireCannotCarry)
{
    // One row of three pixels, a single white one and then two black. F 7 refuses this content
    // although it codes the pictures above, whereas F 9 as a raw push and F 10 are refused for the
    // encoding number itself.
    Picture lone{3, 1, {255, 0, 0}};
    EXPECT_THROW(devsim::EncodePicture(lone, 7), std::invalid_argument);
    EXPECT_THROW(devsim::RawPush(lone, 9), std::invalid_argument);
    EXPECT_THROW(devsim::EncodePicture(lone, 10), std::invalid_argument);
    EXPECT_THROW(devsim::LoadNamedPicture("no-such-picture.pgm"), std::runtime_error);
}

namespace {

// Receives one tagged image command the way the dispatcher does: the frame
// header, then the announcement and data in the announced mode, into an image.
void ReceiveTaggedImage(PtyLink& link, HIMAGE* image, int* status)
{
    std::array<char, 256> text{};
    HSTRING data(0, true), name(0, true), raw(0, true);
    // The count takes in the six characters of the name, which the header read has already
    // consumed. That is why ReceiveCommand is given count - 6: a count of 100 leaves 94 bytes to
    // read.
    unsigned count = 0;
    *status = HTAG::ReadCommandHeader(text, &data, &name, &count, &link, &raw);
    ASSERT_EQ(*status, 1) << text.data();
    ASSERT_EQ(name.CompareWhole("IMGSHP", false), 0);
    // Both pointers must be set before ReceiveCommand, which takes the rest of the command from
    // the link. The image borrows the link, so the link has to outlive the receive.
    image->Link = &link;
    image->Status = &link;
    *status = image->ReceiveCommand(nullptr, text, int(count) - 6, false);
    ASSERT_TRUE(wire::status::IsAccepted(*status)) << text.data();
}

// Unlike ExpectDecodesTo this allows no tolerance, so it suits encodings that restore the pixels
// exactly; F 6 has to go through the other helper.
void ExpectImage(HIMAGE& image, const Picture& p, int f, const std::string& what)
{
    EXPECT_EQ(image.F, f) << what;
    ASSERT_TRUE(image.Decode()) << what;
    EXPECT_EQ(image.OutputWidth, p.width) << what;
    EXPECT_EQ(image.OutputHeight, p.height) << what;
    const std::vector<uint8_t> expected = Expected(p, f);
    ASSERT_EQ(image.Pixels.Length, expected.size()) << what;
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), image.Pixels.Buffer)) << what;
}

std::string LinkPath(const char* name)
{
    // The process id keeps test processes running side by side from claiming the same link path.
    return (std::filesystem::temp_directory_path() / (name + std::to_string(getpid()))).string();
}

}  // namespace

TEST(ImageShipper, ShipsOverAPseudoTerminal)
{
    devsim::SimulatorOptions options;
    options.linkPath = LinkPath("orv-imageship-");
    devsim::DeviceSimulator sim(devsim::Profile::LoadNamed("matrix-115200"), options);
    sim.Start();
    PtyLink link(sim.HostPath());
    ASSERT_TRUE(link.Ok());

    const Picture p = devsim::LoadNamedPicture("card-64x48.pgm");
    for (int f : {0, 2, 5, 7, 9}) {
        // The whole command is sent before the host starts to read, on one thread. That works for
        // P 2, which needs no answers from the host during the send.
        sim.SendBytes(devsim::TaggedShip(p, f));
        HIMAGE image;
        int status = 0;
        ReceiveTaggedImage(link, &image, &status);
        EXPECT_EQ(image.P, 2);
        ExpectImage(image, p, f, "tagged P 2, F " + std::to_string(f));
    }
    // A raw push has no frame header with a count, so the test itself asks for exactly as many
    // bytes as were sent. Reading fewer would cut the image short, and asking for more would wait
    // for bytes that do not come.
    for (int f : {0, 4, 6}) {
        const std::string push = devsim::RawPush(p, f);
        sim.SendBytes(push);
        ExpectDecodesTo(link.ReadRaw(push.size()), false, p, f, "raw F " + std::to_string(f));
    }
    sim.Stop();
}

TEST(ImageShipper, ShipsByBlockTransferOverAPseudoTerminal)
{
    devsim::SimulatorOptions options;
    options.linkPath = LinkPath("orv-imageship-p3-");
    devsim::DeviceSimulator sim(devsim::Profile::LoadNamed("matrix-115200"), options);
    devsim::SimTaggedTransfer tagged(sim);
    sim.Start();
    PtyLink link(sim.HostPath());
    ASSERT_TRUE(link.Ok());

    const Picture p = devsim::LoadNamedPicture("page-100x40.pgm");
    for (int f : {0, 2, 5, 7}) {
        // The device's send waits for the host's answers: it runs beside the receive.
        auto sent = std::async(std::launch::async, [&] { return tagged.Send("IMGSHP", 3, devsim::TaggedBody(p, f)); });
        HIMAGE image;
        int status = 0;
        ReceiveTaggedImage(link, &image, &status);
        // Waits for the sending thread to finish. The lambda holds tagged, p and f by reference,
        // so the send has to be over before the loop moves on to the next f.
        const devsim::SimTransfer transfer = sent.get();
        EXPECT_TRUE(transfer.ok) << transfer.error;
        EXPECT_TRUE(transfer.headerTaken);
        EXPECT_EQ(transfer.method, 7u) << "F " << f;  // the page's data all shrink under deflate
        EXPECT_EQ(image.P, 3);
        ExpectImage(image, p, f, "tagged P 3, F " + std::to_string(f));
    }
    sim.Stop();
}
