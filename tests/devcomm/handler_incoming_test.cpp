// The command handler's reader of unsolicited input on the virtual-clock link:
// what is data and what starts a sequence, batches and re-entry, tagged
// commands, and pushed raw and JPEG images, whole, cut short and stopped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "devcomm/DeviceCommandHandler.h"
#include "devcomm/WireConstants.h"
#include "strings/Compression.h"
#include "tests/devcomm/ApplicationSink.h"
#include "tests/devcomm/ByteText.h"
#include "tests/devcomm/DispatcherSinks.h"
#include "tests/devcomm/support/TestLink.h"

using handlertest::ReceivedImage;
using handlertest::RecordingApplication;

namespace {

// The start of a pushed raw image and its 28 field characters.
std::string Push(const char* start, int width, int height)
{
    // Seven fields of four digits each: 10 by 5 gives 0010 0005 0000 0000 0009 0004 0001. A number
    // above 9999 would widen its field and shift all those behind it.
    char text[64];
    std::snprintf(text, sizeof text, "%s%04d%04d%04d%04d%04d%04d%04d", start, width, height, 0, 0, width - 1,
                  height - 1, 1);
    return text;
}

std::string Gradient(int width, int height)
{
    // One byte per pixel, row after row. With width 10 the first row climbs from 0 to 255, and
    // each further row is 7 higher and wraps: the last pixel of the second row is 262 & 0xFF = 6.
    // A width of 1 divides by 1 instead of 0.
    std::string p;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p += static_cast<char>((x * 255 / (width > 1 ? width - 1 : 1) + y * 7) & 0xFF);
    return p;
}

std::string Jpeg(const std::string& pixels, int width, int height)
{
    // CompressString works in place, so the pixels go in and the JPEG stream comes out of the same
    // string. The check is an EXPECT because an ASSERT cannot be used in a function that returns a
    // value.
    HSTRING data = Text(pixels);
    EXPECT_TRUE(CompressString(&data, COMPRESSION_JPEG_SLOW_DCT, 0, width, height, 90, 0));
    return Bytes(data);
}

// The third handler argument is the sink for the device object, left null here, and the fourth is
// the application. Link and application stand before the handler, so they outlive it.
struct Incoming : ::testing::Test {
    TestLink link;
    RecordingApplication app;
    HDEVICE_COMMAND_HANDLER handler{&link, &link, nullptr, &app};

    // Lets the application note the activity code at the moment an image arrives; by the time the
    // call returns, the code is back at 0.
    void SetUp() override { app.activityCode = &link.ActivityCode; }

    // Records a failure if there is not exactly one image, but still has to return a reference.
    // The static empty image keeps that reference valid, so the test goes on instead of reading
    // past an empty vector.
    const ReceivedImage& OnlyImage()
    {
        EXPECT_EQ(app.images.size(), 1u);
        static const ReceivedImage none;
        return app.images.empty() ? none : app.images[0];
    }
    bool Saw(const std::string& event) const
    {
        for (const auto& e : link.Events)
            if (e == event) return true;
        return false;
    }
};

TEST_F(Incoming, SequencesThatBreakOffLeaveTheBreakingByteAsData)
{
    // The bytes matched so far are dropped and the byte that does not fit is plain data, even if
    // it could start a sequence: in "]]!" the second bracket is data, and so is the "!" behind it.
    // After FF D8 FF the byte E1 breaks off and is handed on, while E9 is accepted and the SYN
    // after it is the breaking byte.
    struct Case {
        std::string input;
        std::string data;
    };
    const Case cases[] = {
        {"plain text", "plain text"},
        {"]!x", "x"},
        {"]]!", "]!"},
        {"]!!)9", "9"},
        {"]!!)8bx", "x"},
        {"]!!)8bUx", "x"},
        {"\xFF\xD8x", "x"},
        {"\xFF\xD8\xFF\xE1z", "\xE1z"},
        {"\x16q", "q"},
        {"\xFF\xD8\xFF\xE9\x16", "\x16"},
    };
    for (const Case& c : cases) {
        // A new handler for each case, so that a half-matched sequence cannot carry over. The link
        // is shared, which is why each case must leave it empty.
        RecordingApplication sink;
        HDEVICE_COMMAND_HANDLER h(&link, &link, nullptr, &sink);
        link.Feed(c.input);
        // The result counts the data bytes handed on, not the bytes read: "]!x" reads three and
        // returns 1.
        EXPECT_EQ(h.ProcessPendingInput(), c.data.size()) << c.input;
        EXPECT_EQ(sink.AllRaw(), c.data) << c.input;
        EXPECT_EQ(link.PendingInput(), 0u);
    }
}

TEST_F(Incoming, ABlockThatStartsWithDataIsHandedOnWhole)
{
    // The first byte decides. It is plain data, so the command behind it is not looked for and the
    // application gets it undecoded within the block.
    const std::string block = "ab" + dispatchtest::Command("DECRES", "", "data");
    HSTRING bytes = Text(block);
    EXPECT_EQ(handler.ProcessIncomingData(&bytes, false, 50), block.size());
    ASSERT_EQ(app.raw.size(), 1u);
    EXPECT_EQ(app.raw[0], block);
    EXPECT_TRUE(app.decodeResults.empty());
    // With a block given and no drain asked for, the link is not read at all.
    EXPECT_EQ(link.Reads, 0u);
}

TEST_F(Incoming, WithoutDrainACallEndsAfterItsFirstDataByte)
{
    link.Feed("xyz");
    EXPECT_EQ(handler.ProcessIncomingData(nullptr, false, 50), 1u);
    EXPECT_EQ(app.AllRaw(), "x");
    EXPECT_EQ(link.PendingInput(), 2u);

    // Inside a sequence it reads on.
    RecordingApplication sink;
    HDEVICE_COMMAND_HANDLER h(&link, &link, nullptr, &sink);
    // Throws away the "yz" left by the first part, which the second handler would otherwise read
    // first.
    link.FlushReadBuffer();
    link.Feed("]!w!");
    EXPECT_EQ(h.ProcessIncomingData(nullptr, false, 50), 1u);
    EXPECT_EQ(sink.AllRaw(), "w");
    // The "]!" is swallowed, "w" breaks the sequence and is the one data byte, and the last "!"
    // stays unread.
    EXPECT_EQ(link.PendingInput(), 1u);
}

TEST_F(Incoming, DataGoesOnInBatchesAndABatchEndsTheCall)
{
    link.Feed(std::string(300, 'a'));
    // The batch goes out once it holds more than 200 bytes, and that ends the call although 99
    // bytes are still waiting. A caller that wants them all has to call again.
    EXPECT_EQ(handler.ProcessPendingInput(), 201u);
    ASSERT_EQ(app.raw.size(), 1u);
    EXPECT_EQ(app.raw[0], std::string(201, 'a'));
    EXPECT_EQ(link.PendingInput(), 99u);
    EXPECT_EQ(handler.ProcessPendingInput(), 99u);
}

TEST_F(Incoming, ANestedCallReturnsAtOnceAndNoPortReadsNothing)
{
    // Starts at a value the nested call should not return, so that the 0 below proves the callback
    // really ran.
    unsigned nested = 99;
    app.onRaw = [&] { nested = handler.ProcessPendingInput(); };
    link.Feed("a");
    // Due only 500 ms later on the virtual clock, so the first call finds nothing but the "a".
    link.Feed("bc", 500);
    EXPECT_EQ(handler.ProcessIncomingData(nullptr, false, 50), 1u);
    EXPECT_EQ(nested, 0u);
    app.onRaw = nullptr;
    link.Advance(1000);
    EXPECT_EQ(handler.ProcessPendingInput(), 2u);  // the flag was cleared

    link.Feed("d");
    link.PortAssigned = false;
    EXPECT_EQ(handler.ProcessPendingInput(), 0u);
    link.PortAssigned = true;
    // The byte is still waiting: without a port it was neither read nor lost.
    EXPECT_EQ(link.PendingInput(), 1u);
}

TEST_F(Incoming, TaggedCommandsGoToTheDispatcherWithTheRestOfTheBlock)
{
    // From the link, between data.
    link.Feed("k" + dispatchtest::Command("DECRES", dispatchtest::Quoted("d", "CID"), "first") + "m");
    handler.ProcessPendingInput();
    EXPECT_EQ(app.decodeResults, (std::vector<std::string>{"first"}));
    // The data on both sides of the command arrives, and nothing of the command itself is mixed
    // into it.
    EXPECT_EQ(app.AllRaw(), "km");

    // From a block that holds the whole command behind its SYN.
    HSTRING block = Text(dispatchtest::Command("DECRES", "", "second"));
    // This block starts with the SYN and not with data, so it is taken apart, unlike a block whose
    // first byte is plain.
    handler.ProcessIncomingData(&block, false, 50);
    EXPECT_EQ(app.decodeResults, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(app.AllRaw(), "km");
}

TEST_F(Incoming, UncodedPushesArriveWithTheirSizeAndPixels)
{
    // The expected figure is the length of the body in bytes: 10 * 5 = 50 for one byte per pixel,
    // and 5 rows of 2 bytes = 10 for packed bits.
    struct Case {
        const char* start;
        std::string body;  // as the device sends it
        int format;
        unsigned expected;
        std::string pixels;
    };
    const std::string grey = Gradient(10, 5);
    // 1010010111 and 0101101000 in each row pair: padded rows of two bytes.
    std::string packed, unpacked;
    for (int y = 0; y < 5; ++y) {
        const bool odd = y % 2;
        // A5 C0 is 10100101 11 with six padding bits, and 5A 00 is 01011010 00. The length 2 is
        // given because a plain literal would end at the zero byte.
        packed += odd ? std::string("\x5A\x00", 2) : std::string("\xA5\xC0", 2);
        const char* row = odd ? "0101101000" : "1010010111";
        for (int x = 0; x < 10; ++x)
            unpacked += row[x] == '1' ? '\xFF' : '\x00';
    }
    ASSERT_EQ(packed.size(), 10u);
    const Case cases[] = {
        {"]!!)8bU(", grey, wire::image_ship::OneBytePerPixel, 50, grey},
        {"]!!)1bU(", packed, wire::image_ship::PackedBits, 10, unpacked},
        {"]!!)0bU(", packed, wire::image_ship::PackedBits, 10, unpacked},
    };
    for (const Case& c : cases) {
        TestLink l;
        RecordingApplication sink;
        sink.activityCode = &l.ActivityCode;
        HDEVICE_COMMAND_HANDLER h(&l, &l, nullptr, &sink);
        l.Feed(Push(c.start, 10, 5) + c.body + "tail");
        h.ProcessPendingInput();
        ASSERT_EQ(sink.images.size(), 1u) << c.start;
        const ReceivedImage& image = sink.images[0];
        EXPECT_EQ(image.status, 1);
        EXPECT_EQ(image.text, "Image successfully received");
        EXPECT_EQ(image.activity, activity::ImageArriving);
        EXPECT_EQ(image.format, c.format);
        EXPECT_EQ(image.width, 10);
        EXPECT_EQ(image.height, 5);
        // The bytes stay as the device sent them, padding included; only the decoded form has one
        // byte per pixel, with FF for a set bit.
        EXPECT_EQ(image.bytes, c.body);
        EXPECT_EQ(image.decoded, c.pixels);
        // Exactly the image was read: what follows is data again.
        EXPECT_EQ(sink.AllRaw(), "tail");
        EXPECT_EQ(l.ActivityCode, 0);
        // The progress total has to be known before the first pixel arrives, so it must come from
        // the size in the header.
        EXPECT_NE(std::find(l.Events.begin(), l.Events.end(), "Progress:0/" + std::to_string(c.expected)),
                  l.Events.end());
        EXPECT_EQ(l.Events.back(), "Close");
    }
}

TEST_F(Incoming, APushInsideTheBlockOfTheDataSinkIsReceived)
{
    struct DeviceSink final : HREADER_DATA_SINK {
        std::string data;
        void DataReceived(HSTRING* d) override { data += Bytes(*d); }
    } device;
    HDEVICE_COMMAND_HANDLER h(&link, &link, &device, &app);
    const std::string grey = Gradient(10, 5);
    // The header and 30 of the 50 pixel bytes are in the block; the other 20 must be fetched from
    // the link.
    const std::string whole = Push("]!!)8bU(", 10, 5) + grey.substr(0, 30);
    link.Feed(grey.substr(30) + "after");
    HSTRING block = Text(whole);
    h.DataReceived(&block);
    ASSERT_EQ(app.images.size(), 1u);
    EXPECT_EQ(app.images[0].decoded, grey);
    EXPECT_EQ(device.data, whole);  // the device object gets the block as it came
    // Only the 20 missing bytes were taken from the link, and the five of "after" are left for the
    // next call.
    EXPECT_EQ(link.PendingInput(), 5u);
}

TEST_F(Incoming, APushThatStopsMidwayIsReportedAndNothingPartialPasses)
{
    struct Case {
        const char* start;
        unsigned sent;
        const char* text;
    };
    const Case cases[] = {
        {"]!!)8bU(", 20, "Corrupt grayscale image"},
        {"]!!)1bU(", 4, "Corrupt binary image"},
    };
    for (const Case& c : cases) {
        TestLink l;
        RecordingApplication sink;
        HDEVICE_COMMAND_HANDLER h(&l, &l, nullptr, &sink);
        // 20 of 50 bytes, or 4 of 10, and then silence.
        l.Feed(Push(c.start, 10, 5) + std::string(c.sent, '\x40'));
        h.ProcessPendingInput();
        ASSERT_EQ(sink.images.size(), 1u);
        EXPECT_EQ(sink.images[0].status, wire::status::CorruptImage);
        EXPECT_EQ(sink.images[0].text, c.text);
        // The size is reported as 0 although the header gave 10 by 5, so the application cannot
        // take the bytes for a whole image. The bytes that did arrive come along with the error
        // status.
        EXPECT_EQ(sink.images[0].width, 0);
        EXPECT_EQ(sink.images[0].height, 0);
        EXPECT_EQ(sink.images[0].bytes, std::string(c.sent, '\x40'));
        // It waited out more than two whole seconds of silence.
        EXPECT_GE(l.NowMs(), 2000u);
    }
}

TEST_F(Incoming, AnIncompleteHeaderOrAUserStopEndsWithoutAnImage)
{
    // Only 8 of the 28 field characters arrive, so there is no complete size to receive by. The
    // progress display is still closed and the activity code reset.
    link.Feed(std::string("]!!)8bU(") + "00100005");
    handler.ProcessPendingInput();
    EXPECT_TRUE(app.images.empty());
    EXPECT_TRUE(Saw("Close"));
    EXPECT_EQ(link.ActivityCode, 0);

    // Stop Reader after the first piece of an uncoded push.
    TestLink l;
    RecordingApplication sink;
    HDEVICE_COMMAND_HANDLER h(&l, &l, nullptr, &sink);
    l.StopAfterPolls = 0;
    l.Feed(Push("]!!)8bU(", 10, 5) + std::string(30, 'a'));
    // These 20 bytes would complete the 50 within the time allowed, so only the stop can explain
    // why no image arrives.
    l.Feed(std::string(20, 'a'), 300);
    h.ProcessPendingInput();
    EXPECT_TRUE(sink.images.empty());
}

TEST_F(Incoming, CodedPushesCountPixelsByTheirGroups)
{
    // Coded images carry no byte count; the end is found by adding up the pixels of each group
    // until width times height is reached. In the runs case 4 + 6 = 10 ends the row after two
    // bytes.
    struct Case {
        const char* name;
        const char* start;
        int width, height;
        std::string body;
        std::string pixels;
    };
    const Case cases[] = {
        // 8 A 3: the value A3; 8 5 C: the value 5C. The third byte is awaited.
        {"escape, escape", "]!!)8bT(", 2, 1, "\x8A\x38\x5C", "\xA3\x5C"},
        // 8 A 3 then +1.
        {"escape, step", "]!!)8bT(", 2, 1, "\x8A\x31", "\xA3\xA4"},
        // Four white, six black.
        {"runs", "]!!)1bT(", 10, 1, "\x04\x06", std::string(4, '\xFF') + std::string(6, '\x00')},
        // Each byte is eight pixels.
        {"bits", "]!!)0bT(", 8, 2, "\xA5\x0F",
         std::string("\xFF\x00\xFF\x00\x00\xFF\x00\xFF", 8) + std::string(4, '\x00') + std::string(4, '\xFF')},
    };
    for (const Case& c : cases) {
        TestLink l;
        RecordingApplication sink;
        HDEVICE_COMMAND_HANDLER h(&l, &l, nullptr, &sink);
        // The last byte comes late, but within the two seconds.
        l.Feed(Push(c.start, c.width, c.height) + c.body.substr(0, c.body.size() - 1));
        // The "Z" follows the last byte at once. Were the pixels counted wrongly, it would be
        // missing from the data or the image would come out short.
        l.Feed(c.body.substr(c.body.size() - 1) + "Z", 1500);
        h.ProcessPendingInput();
        ASSERT_EQ(sink.images.size(), 1u) << c.name;
        EXPECT_EQ(sink.images[0].status, 1) << c.name;
        EXPECT_EQ(sink.images[0].width, c.width);
        EXPECT_EQ(sink.images[0].decoded, c.pixels) << c.name;
        EXPECT_EQ(sink.AllRaw(), "Z") << c.name;
    }

    // A group whose last byte never comes.
    link.Feed(Push("]!!)8bT(", 2, 1) + "\x8A\x38");
    handler.ProcessPendingInput();
    const ReceivedImage& image = OnlyImage();
    EXPECT_EQ(image.status, wire::status::CorruptImage);
    EXPECT_EQ(image.text, "Corrupt TDX grayscale image");
    EXPECT_EQ(image.bytes, "\x8A\x38");
}

TEST_F(Incoming, AJpegPushIsDecodedUpToItsTrailer)
{
    const std::string pixels = Gradient(16, 8);
    const std::string jpeg = Jpeg(pixels, 16, 8);
    // The reader knows a pushed JPEG by these four bytes, so the encoder has to produce them for
    // this test to mean anything.
    ASSERT_EQ(jpeg.substr(0, 4), "\xFF\xD8\xFF\xE0");
    link.Feed("a" + jpeg + "IMGSHP\x06.");
    // Comes three seconds later, so that the call has already ended in the silence and leaves it
    // unread.
    link.Feed("after", 3000);
    handler.ProcessPendingInput();
    const ReceivedImage& image = OnlyImage();
    EXPECT_EQ(image.status, 1);
    EXPECT_EQ(image.text, "Image successfully received");
    EXPECT_EQ(image.activity, activity::JpegPush);
    EXPECT_EQ(image.format, wire::image_ship::Jpeg);
    EXPECT_EQ(image.width, 16);
    EXPECT_EQ(image.height, 8);
    ASSERT_EQ(image.decoded.size(), pixels.size());
    // Lossy twice (the device's stream, then encoded again as the image's form).
    long error = 0;
    // The casts through uint8_t matter where char is signed: FF would otherwise count as -1 and
    // spoil the difference.
    for (size_t i = 0; i < pixels.size(); ++i)
        error += std::abs(int(uint8_t(image.decoded[i])) - int(uint8_t(pixels[i])));
    // The mean is a whole-number division over 128 pixels, so a sum of up to 895 still passes.
    EXPECT_LE(error / long(pixels.size()), 6);
    // The call ended at the first silence after the image.
    EXPECT_EQ(app.raw, (std::vector<std::string>{"a"}));
    EXPECT_EQ(link.PendingInput(), 5u);
    EXPECT_EQ(link.ActivityCode, 0);
}

TEST_F(Incoming, AJpegPushCutShortOrTooLargeIsCorrupt)
{
    const std::string jpeg = Jpeg(Gradient(32, 32), 32, 32);
    {
        // No trailer comes, so the silence ends the stream, and the half that arrived is reported
        // with the error.
        link.Feed(jpeg.substr(0, jpeg.size() / 2));
        handler.ProcessPendingInput();
        const ReceivedImage& image = OnlyImage();
        EXPECT_EQ(image.status, wire::status::CorruptImage);
        EXPECT_EQ(image.text, "Corrupt JPEG image");
        EXPECT_EQ(image.width, 0);
        EXPECT_EQ(image.bytes, jpeg.substr(0, jpeg.size() / 2));
    }
    {
        TestLink l;
        RecordingApplication sink;
        HDEVICE_COMMAND_HANDLER h(&l, &l, nullptr, &sink);
        // Far below the length of the stream, whose tables alone are larger. An oversized image is
        // reported without bytes, unlike one cut short.
        h.MaximumPushedJpegLength = 64;
        l.Feed(jpeg + "IMGSHP\x06.");
        h.ProcessPendingInput();
        ASSERT_EQ(sink.images.size(), 1u);
        EXPECT_EQ(sink.images[0].status, wire::status::CorruptImage);
        EXPECT_EQ(sink.images[0].bytes, "");
        // The rest of the stream was read to its end, not handed on as data.
        EXPECT_TRUE(sink.raw.empty());
    }
}

TEST_F(Incoming, AStopEndsAJpegStreamThatNeverBringsItsTrailer)
{
    // A JPEG start, then data without end marker or trailer for ten minutes.
    link.Feed("\xFF\xD8\xFF\xE0");
    // 1200 pieces, 500 ms apart, make 600 seconds. The gaps are too short to count as silence, so
    // without the stop the reading would go on for all that time.
    for (unsigned i = 0; i < 1200; ++i)
        link.Feed(std::string(100, 'j'), 500 * (i + 1));
    link.StopAfterPolls = 3;
    handler.ProcessPendingInput();
    EXPECT_TRUE(app.images.empty());
    EXPECT_LT(link.NowMs(), 10000u);
    // Unread pieces remain, which shows that the call did not read the stream out.
    EXPECT_GT(link.PendingInput(), 0u);
    EXPECT_EQ(link.ActivityCode, 0);
}

TEST_F(Incoming, ATrailerSplitAcrossTwoReadsIsReadOnUntilSilence)
{
    const std::string jpeg = Jpeg(Gradient(16, 8), 16, 8);
    for (bool split : {false, true}) {
        TestLink l;
        RecordingApplication sink;
        HDEVICE_COMMAND_HANDLER h(&l, &l, nullptr, &sink);
        l.Feed(jpeg + (split ? "IMG" : "IMGSHP"));
        // In the unsplit case this adds nothing. In the split case the trailer is completed at
        // 1500 ms, and "Z" follows 700 ms later, before the silence is long enough to end the
        // reading.
        l.Feed(split ? "SHP" : "", 1500);
        l.Feed("Z", 2200);
        h.ProcessIncomingData(nullptr, false, 50);
        ASSERT_EQ(sink.images.size(), 1u);
        EXPECT_EQ(sink.images[0].status, 1);
        // A whole trailer ends the stream; a split one lets the next read take Z too.
        EXPECT_EQ(l.PendingInput(), split ? 0u : 1u);
    }
}

}  // namespace
