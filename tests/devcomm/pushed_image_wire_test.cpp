// The reader of pushed pictures on the virtual-clock link: the raw image's 28
// header characters, and the JPEG stream read up to its trailer with each
// caller's wait and trailer rule.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "devcomm/PushedImageWire.h"
#include "strings/Compression.h"
#include "tests/devcomm/ByteText.h"
#include "tests/devcomm/support/TestLink.h"

namespace {

using push_wire::HeaderRead;
using push_wire::JpegEnd;

// Adapts the test link to the reader's callback. The link is captured by reference, so it must
// outlive the returned function.
push_wire::ReadBytes From(TestLink& link)
{
    return [&link](unsigned char* into, unsigned count, unsigned timeoutMs) {
        HSTRING bytes(count, true);
        link.Read(&bytes, count, timeoutMs);
        // Copies only what arrived. A read that times out returns fewer bytes than asked for, and
        // the rest of the caller's buffer stays untouched.
        std::memcpy(into, bytes.Buffer, bytes.Length);
        return bytes.Length;
    };
}

// The two callers' readings: the command handler's, and the application's.
constexpr push_wire::PUSHED_JPEG_READING kHandler{1000, 0, true, 1u << 20};
// In order: the wait of each read in milliseconds, how many bytes at a chunk's end are searched
// for the trailer, whether its case is ignored, and the maximum length. The handler's 0 searches
// the whole chunk.
constexpr push_wire::PUSHED_JPEG_READING kApplication{600, 15, false, 1u << 20};

TEST(PushedHeader, FieldsAreReadAsTheTableSays)
{
    struct Case {
        std::string size, positions;  // 8 and 20 characters
        HeaderRead result;
        int width, height, left, top, right, bottom, step;
    };
    // Each field is four characters wide: width and height in the size, then left, top, right,
    // bottom and step. So "  12\t00712ab 1 20002" splits into "  12", "\t007", "12ab", " 1 2" and
    // "0002", which read as 12, 7, 12, 1 and 2.
    const Case cases[] = {
        {"00100005", "00010002000900040001", HeaderRead::Whole, 10, 5, 1, 2, 9, 4, 1},
        {"99999999", "00000000000000000000", HeaderRead::Whole, 9999, 9999, 0, 0, 0, 0, 0},
        // Blanks before digits are skipped; a field stops at its first other character.
        {"00640048", "  12\t00712ab 1 20002", HeaderRead::Whole, 64, 48, 12, 7, 12, 1, 2},
        // A sign before the digits counts; no digits read 0.
        {"00640048", "ab34    -003+0040002", HeaderRead::Whole, 64, 48, 0, 0, -3, 4, 2},
        {"00640048", " -12\t+7 00-1- 12--10", HeaderRead::Whole, 64, 48, -12, 7, 0, 0, 0},
        // The size takes only eight digits.
        {"0100100 ", "00000000000000000001", HeaderRead::BadSize, 0, 0, 0, 0, 0, 0, 0},
        {" 1000100", "00000000000000000001", HeaderRead::BadSize, 0, 0, 0, 0, 0, 0, 0},
        {"-0100005", "00000000000000000001", HeaderRead::BadSize, 0, 0, 0, 0, 0, 0, 0},
        {"0010000x", "00000000000000000001", HeaderRead::BadSize, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const std::string text = c.size + c.positions;
        // ParseHeader is given no length, so a case with a miscounted string must stop here before
        // it is read past its end.
        ASSERT_EQ(text.size(), push_wire::HeaderFieldsLength) << text;
        push_wire::PUSHED_HEADER header;
        const HeaderRead result = push_wire::ParseHeader(reinterpret_cast<const unsigned char*>(text.data()), &header);
        EXPECT_EQ(result, c.result) << text;
        // The text is kept for a bad size too, so this check stands before the loop skips the
        // cases without numbers.
        EXPECT_EQ(std::string(header.Text), text);
        if (result != HeaderRead::Whole) continue;
        EXPECT_EQ(std::vector<int>(
                      {header.Width, header.Height, header.Left, header.Top, header.Right, header.Bottom, header.Step}),
                  std::vector<int>({c.width, c.height, c.left, c.top, c.right, c.bottom, c.step}))
            << text;
    }
}

TEST(PushedHeader, TheHeaderComesInOneReadOf200Ms)
{
    const std::string text = "0010000500000000000900040001";
    struct Case {
        const char* name;
        unsigned split;  // characters in the first piece
        unsigned lateMs;
        HeaderRead result;
    };
    // The first piece is there at 0 ms. The other 18 characters make the 200 ms wait at 190 ms and
    // miss it at 250 ms.
    const Case cases[] = {
        {"at once", 28, 0, HeaderRead::Whole},
        {"in two pieces within the wait", 10, 190, HeaderRead::Whole},
        {"the rest after the wait", 10, 250, HeaderRead::Short},
        {"one character short", 27, 5000, HeaderRead::Short},
    };
    for (const Case& c : cases) {
        TestLink link;
        link.Feed(text.substr(0, c.split));
        if (c.split < 28) link.Feed(text.substr(c.split), c.lateMs);
        push_wire::PUSHED_HEADER header;
        EXPECT_EQ(push_wire::ReadHeader(From(link), &header), c.result) << c.name;
        // A short header is given up after its single read; the rest is not asked for again.
        EXPECT_EQ(link.Reads, 1u) << c.name;
        if (c.result == HeaderRead::Whole) {
            EXPECT_EQ(header.Width, 10) << c.name;
        }
    }
}

// The coded pixels as both receivers read them: the group rule and the
// expansion are one; only the end of a picture that stops coming is each
// receiver's own.
TEST(PushedCoded, BothReceiversReadOneGroupRuleEachToItsOwnEnd)
{
    using push_wire::CodedEnd;
    using push_wire::CodedRead;
    struct Arrival {
        std::string bytes;
        unsigned atMs;
    };
    struct Outcome {
        CodedRead read;
        std::string held;
        unsigned endMs;  // the virtual time when the reader gave up or finished
    };
    struct Case {
        const char* name;
        int depth;
        // The count at which the picture is complete. At depth 8 a group of one to three bytes
        // counts as two pixels, so 11 followed by 8A 31 makes four.
        uint64_t pixels;
        std::vector<Arrival> arrivals;
        // The handler's reading gives up after 2000 ms of silence, the device's after one silent
        // read of 500 ms. That is why a byte 700 ms late completes the picture for one and ends it
        // for the other.
        Outcome handler, device;  // AfterTwoSilentSeconds, AfterOneSilentRead
        // Size of the output buffer. The last case sets it to 2: 11 and 8A fit, 31 does not, and
        // the picture ends as Cut with the two bytes held.
        size_t room = 64;
    };
    // Cut means the picture ended inside a group, Silent that it ended between groups. In the 800
    // ms case each gap of 400 ms is within one read, so the device's reading finishes the group,
    // but it then ends at 800 ms without waiting for the byte due at 900. Strings with zero bytes
    // need their explicit length, since a plain literal would end at the first zero.
    const Case cases[] = {
        {"a byte alone, then an escape and one more",
         8,
         4,
         {{"\x11\x8A\x31", 0}},
         {CodedRead::Whole, "\x11\x8A\x31", 0},
         {CodedRead::Whole, "\x11\x8A\x31", 0}},
        {"an escape whose second byte ends in 8 takes a third",
         8,
         2,
         {{"\x8A\x38\x05", 0}},
         {CodedRead::Whole, "\x8A\x38\x05", 0},
         {CodedRead::Whole, "\x8A\x38\x05", 0}},
        {"a low nibble of 8 takes one more",
         8,
         4,
         {{"\x18\x22\x33", 0}},
         {CodedRead::Whole, "\x18\x22\x33", 0},
         {CodedRead::Whole, "\x18\x22\x33", 0}},
        {"a group's second byte 700 ms late",
         8,
         2,
         {{"\x8A", 0}, {"\x31", 700}},
         {CodedRead::Whole, "\x8A\x31", 700},
         {CodedRead::Cut, "\x8A", 500}},
        {"a group's second byte never comes",
         8,
         2,
         {{"\x8A", 0}},
         {CodedRead::Cut, "\x8A", 2000},
         {CodedRead::Cut, "\x8A", 500}},
        {"the next group 700 ms late",
         8,
         4,
         {{"\x11", 0}, {"\x22", 700}},
         {CodedRead::Whole, "\x11\x22", 700},
         {CodedRead::Silent, "\x11", 500}},
        {"a group that took 800 ms",
         8,
         4,
         {{"\x8A", 0}, {"\x38", 400}, {"\x05", 800}, {"\x11", 900}},
         {CodedRead::Whole, std::string("\x8A\x38\x05\x11"), 900},
         {CodedRead::Silent, "\x8A\x38\x05", 800}},
        {"the picture stops short",
         8,
         6,
         {{"\x11\x22", 0}},
         {CodedRead::Silent, "\x11\x22", 2000},
         {CodedRead::Silent, "\x11\x22", 500}},
        {"run bytes count their value, 0 as 255",
         1,
         260,
         {{std::string("\x00\x05", 2), 0}},
         {CodedRead::Whole, std::string("\x00\x05", 2), 0},
         {CodedRead::Whole, std::string("\x00\x05", 2), 0}},
        {"packed bits expand to a byte a pixel",
         0,
         16,
         {{"\xA0\x01", 0}},
         {CodedRead::Whole, std::string("\x01\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01", 16), 0},
         {CodedRead::Whole, std::string("\x01\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01", 16), 0}},
        {"no room for a group's second byte",
         8,
         4,
         {{"\x11\x8A\x31", 0}},
         {CodedRead::Cut, "\x11\x8A", 0},
         {CodedRead::Cut, "\x11\x8A", 0},
         2},
    };
    for (const Case& c : cases) {
        for (const CodedEnd end : {CodedEnd::AfterTwoSilentSeconds, CodedEnd::AfterOneSilentRead}) {
            const Outcome& want = end == CodedEnd::AfterTwoSilentSeconds ? c.handler : c.device;
            SCOPED_TRACE(std::string(c.name) + (end == CodedEnd::AfterTwoSilentSeconds ? ", handler" : ", device"));
            TestLink link;
            for (const Arrival& a : c.arrivals)
                link.Feed(a.bytes, a.atMs);
            // The clock hooks run on the link's virtual time, so the silences are measured exactly
            // and the test does not really wait.
            uint64_t restarted = 0;
            const push_wire::CODED_LINE line{
                .ReadByte =
                    [&](unsigned char* byte, unsigned timeoutMs) {
                        HSTRING one(4, true);
                        link.Read(&one, 1, timeoutMs);
                        if (one.Length == 1) *byte = one.Buffer[0];
                        // Returns 1 for a byte and 0 for a timeout. A failed line is a different
                        // answer, -1, tried in the next test.
                        return int(one.Length);
                    },
                .RestartClock = [&] { restarted = link.NowMs(); },
                .ElapsedMs = [&] { return link.NowMs() - restarted; },
            };
            // The filler shows up in the comparison below if the reader reports more bytes held
            // than it wrote.
            std::vector<unsigned char> out(c.room, 0xEE);
            size_t held = 0;
            std::vector<uint64_t> counts;
            const CodedRead read = push_wire::ReadCodedPixels(line, end, c.depth, c.pixels, out.data(), out.size(),
                                                              &held, [&](size_t, uint64_t counted) {
                                                                  counts.push_back(counted);
                                                                  return true;
                                                              });
            EXPECT_EQ(read, want.read);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data()), held), want.held);
            // The end time tells the two rules apart even where both give the same result and
            // bytes, as when a group's second byte never comes: 2000 ms against 500.
            EXPECT_EQ(link.NowMs(), want.endMs);
            if (read == CodedRead::Whole) {
                // At least, not exactly: a run byte adds its whole value at once, so the last
                // count may pass the number asked for.
                EXPECT_GE(counts.back(), c.pixels);
            }
        }
    }
}

// The caller's hook stops a picture; a line that fails ends it at once.
TEST(PushedCoded, AStopOrAFailedLineEndsThePicture)
{
    unsigned reads = 0;
    const push_wire::CODED_LINE failing{
        .ReadByte =
            [&](unsigned char* byte, unsigned) {
                *byte = 0x11;
                // One good byte gives two of the four pixels, then the line fails. The clock stays
                // at 0, so the two silent seconds can never pass and only the -1 can end the
                // reading; two reads show that it does so at once.
                return ++reads == 1 ? 1 : -1;
            },
        .RestartClock = [] {},
        .ElapsedMs = [] { return 0ull; },
    };
    unsigned char out[8];
    size_t held = 0;
    EXPECT_EQ(push_wire::ReadCodedPixels(failing, push_wire::CodedEnd::AfterTwoSilentSeconds, 8, 4, out, sizeof out,
                                         &held, {}),
              push_wire::CodedRead::Silent);
    EXPECT_EQ(reads, 2u);

    reads = 0;
    unsigned calls = 0;
    const push_wire::CODED_LINE steady{
        .ReadByte =
            [&](unsigned char* byte, unsigned) {
                *byte = 0x11;
                return 1;
            },
        .RestartClock = [] {},
        .ElapsedMs = [] { return 0ull; },
    };
    // The hook runs once for each group, after its bytes are stored. It refuses on the third call,
    // so three one-byte groups are held, well short of the 100 pixels.
    EXPECT_EQ(push_wire::ReadCodedPixels(steady, push_wire::CodedEnd::AfterOneSilentRead, 8, 100, out, sizeof out,
                                         &held, [&](size_t, uint64_t) { return ++calls < 3; }),
              push_wire::CodedRead::Stopped);
    EXPECT_EQ(held, 3u);
}

// Makes a real JPEG stream from a grey gradient of one byte per pixel.
std::string Jpeg(int width, int height)
{
    std::string pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels += static_cast<char>((x * 8 + y * 5) & 0xFF);
    HSTRING data = Text(pixels);
    // EXPECT, because ASSERT cannot be used in a function that returns a value. The stream
    // replaces the pixels in the same string.
    EXPECT_TRUE(CompressString(&data, COMPRESSION_JPEG_SLOW_DCT, 0, width, height, 90, 0));
    return Bytes(data);
}

struct Stream {
    JpegEnd end;
    bool tooLong = false;
    std::string data;
    std::vector<unsigned> chunks;  // lengths handed to the hook
    std::vector<bool> trailers;
};

// Runs one reading and records each call of the hook. stopAt counts chunks from 1; the default -1
// never matches, so the hook never stops the stream.
Stream Read(TestLink& link, const push_wire::PUSHED_JPEG_READING& reading, int stopAt = -1)
{
    Stream s;
    HSTRING data(16, true);
    s.end = push_wire::ReadJpegStream(
        From(link), reading,
        [&](unsigned length, unsigned held, bool trailer) {
            s.chunks.push_back(length);
            s.trailers.push_back(trailer);
            // The length the hook is told must be the length of the data at that moment.
            EXPECT_EQ(held, data.Length);
            return int(s.chunks.size()) != stopAt;
        },
        &data, &s.tooLong);
    s.data = Bytes(data);
    return s;
}

// What came after FF D8 FF E0, as the device sends it in pieces.
struct Piece {
    std::string bytes;
    unsigned atMs;
};

TEST(PushedJpeg, EachCallerEndsTheStreamAtItsOwnTrailerAndWait)
{
    // The first four bytes are dropped because the reader puts FF D8 FF E0 in front of the data
    // itself.
    const std::string body = Jpeg(64, 48).substr(4);
    const std::string big(7000, 'x');
    struct Case {
        const char* name;
        std::vector<Piece> pieces;
        JpegEnd handler, application;
        size_t handlerChunks, applicationChunks;
        // How many pieces arrive before the application's reading ends; later ones must still be
        // waiting in the link.
        size_t applicationPieces;  // the handler waits long enough for all of them
    };
    // A read waits its full time unless the chunk fills up. In the split case the handler reads
    // "IMG" with the body up to 1000 ms and "SHP" in a second chunk. Each chunk is searched by
    // itself, so neither holds a trailer. The application's second read ends silent at 1200 ms,
    // before "SHP" comes at 1500. In the mid-chunk case the trailer starts 26 bytes from the end,
    // outside the application's 15.
    const Case cases[] = {
        {"trailer at the end", {{body + "IMGSHP\x06.", 0}}, JpegEnd::Trailer, JpegEnd::Trailer, 1, 1, 1},
        // Longer than one chunk: 5000 bytes, then the rest with the trailer.
        {"over two chunks", {{big + "IMGSHP", 0}}, JpegEnd::Trailer, JpegEnd::Trailer, 2, 2, 1},
        // The application looks in a chunk's last 15 bytes only.
        {"trailer mid-chunk",
         {{body + "IMGSHP" + std::string(20, '.'), 0}},
         JpegEnd::Trailer,
         JpegEnd::Silence,
         1,
         1,
         1},
        {"trailer in lower case", {{body + "imgshp", 0}}, JpegEnd::Trailer, JpegEnd::Silence, 1, 1, 1},
        {"trailer split across two reads",
         {{body + "IMG", 0}, {"SHP", 1500}},
         JpegEnd::Silence,
         JpegEnd::Silence,
         2,
         1,
         1},
        {"a bad trailer", {{body + "IMGSHQ", 0}}, JpegEnd::Silence, JpegEnd::Silence, 1, 1, 1},
        // 1700 ms on: within the handler's second 1000 ms read, after the application's 600 ms.
        {"a late chunk", {{body, 0}, {"IMGSHP", 1700}}, JpegEnd::Trailer, JpegEnd::Silence, 2, 1, 1},
        {"half a picture", {{body.substr(0, body.size() / 2), 0}}, JpegEnd::Silence, JpegEnd::Silence, 1, 1, 1},
    };
    for (const Case& c : cases) {
        for (bool handler : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (handler ? ", handler" : ", application"));
            TestLink link;
            std::string taken;
            size_t left = 0;
            const size_t pieces = handler ? c.pieces.size() : c.applicationPieces;
            for (size_t i = 0; i < c.pieces.size(); ++i) {
                link.Feed(c.pieces[i].bytes, c.pieces[i].atMs);
                if (i < pieces)
                    taken += c.pieces[i].bytes;
                else
                    left += c.pieces[i].bytes.size();
            }
            // Comes after both readings have ended, so these five bytes must stay unread.
            // PendingInput also counts bytes that are not yet due.
            link.Feed("after", 5000);
            const Stream s = Read(link, handler ? kHandler : kApplication);
            EXPECT_EQ(s.end, handler ? c.handler : c.application);
            EXPECT_EQ(s.chunks.size(), handler ? c.handlerChunks : c.applicationChunks);
            for (unsigned length : s.chunks)
                EXPECT_LE(length, push_wire::JpegChunk);
            // Only the chunk that ends the stream may carry the trailer flag; after a silence the
            // last chunk has none.
            EXPECT_EQ(s.trailers.back(), s.end == JpegEnd::Trailer);
            EXPECT_FALSE(s.tooLong);
            // Everything the reads brought is the data, behind the four start bytes.
            EXPECT_EQ(s.data, "\xFF\xD8\xFF\xE0" + taken);
            EXPECT_EQ(link.PendingInput(), 5u + left);
        }
    }
}

TEST(PushedJpeg, AStopOrAStreamPastTheMaximumEndsWithoutAPicture)
{
    {
        TestLink link;
        // The pieces are 500 ms apart, less than the 600 ms wait, so no read is silent and only
        // the hook can end the stream.
        for (unsigned i = 0; i < 10; ++i)
            link.Feed(std::string(100, 'j'), 500 * i);
        const Stream s = Read(link, kApplication, 3);
        EXPECT_EQ(s.end, JpegEnd::Stopped);
        EXPECT_EQ(s.chunks.size(), 3u);
        EXPECT_GT(link.PendingInput(), 0u);
    }
    {
        // The first chunk fits, the second passes the maximum: read on to the end, kept no further.
        TestLink link;
        push_wire::PUSHED_JPEG_READING reading = kHandler;
        // The four start bytes and the first chunk make 5004, within 6000. The second chunk would
        // make 10004 and is dropped whole, not cut to fit. The last six bytes would fit again but
        // are not added either, so the data has no gap.
        reading.MaximumLength = 6000;
        link.Feed(std::string(5000, 'a') + std::string(5000, 'b') + "IMGSHP");
        const Stream s = Read(link, reading);
        EXPECT_EQ(s.end, JpegEnd::Trailer);
        EXPECT_TRUE(s.tooLong);
        EXPECT_EQ(s.data, "\xFF\xD8\xFF\xE0" + std::string(5000, 'a'));
        // The stream is read to its trailer although it is too long, so its remains are not left
        // for the next reader of the link.
        EXPECT_EQ(link.PendingInput(), 0u);
    }
}

TEST(PushedJpeg, OnlyAWholeStreamDecodes)
{
    const std::string jpeg = Jpeg(64, 48);
    struct Case {
        const char* name;
        std::string data;
        bool endOfImage, decodes;
    };
    // The end marker need not come last, as the trailer after it shows, and finding it does not
    // prove a picture: the garbage case has the marker and still fails to decode. Text placed
    // right after a hex escape must not begin with a hex digit, or it would become part of the
    // escape.
    const Case cases[] = {
        {"whole, with its trailer", jpeg + "IMGSHP", true, true},
        {"cut short", jpeg.substr(0, jpeg.size() / 2), false, false},
        {"an end marker after garbage", "\xFF\xD8\xFF\xE0garbage\xFF\xD9", true, false},
        {"the start bytes alone", "\xFF\xD8\xFF\xE0", false, false},
    };
    for (const Case& c : cases) {
        const HSTRING data = Text(c.data);
        HSTRING pixels(0, true);
        int width = -1, height = -1;
        EXPECT_EQ(push_wire::HasEndOfImage(data), c.endOfImage) << c.name;
        EXPECT_EQ(push_wire::DecodeJpeg(data, &pixels, &width, &height), c.decodes) << c.name;
        if (c.decodes) {
            EXPECT_EQ(width, 64);
            EXPECT_EQ(height, 48);
            // One byte per pixel, so 3072 for the whole picture.
            EXPECT_EQ(pixels.Length, 64u * 48u);
        }
    }
}

}  // namespace
