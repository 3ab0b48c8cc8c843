// The image ship command: window, margin and step, the wire header in both
// directions, and the raw files it recognises.
#include "devcomm/ImageShip.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "devcomm/WireConstants.h"
#include "ImageTestSupport.h"

using namespace imagetest;

namespace {

// Parses bare items, each a value followed by its letter, with no command name or frame around
// them. The returned status is 1 for success; other values name the error.
int ParseItems(HTAG_IMAGE_SHIP* command, const char* items)
{
    HSTRING text(items, true, false);
    return command->ParseParameters(&text, nullptr);
}

// Builds the raw header: the start text, then seven four-digit fields without separators, in the
// order width, height, left, top, right, bottom, step. With "]!!)8bU(", 320, 240, 0, 0, 639, 479,
// 2 it gives "]!!)8bU(0320024000000000063904790002".
Bytes Header(const char* start, int width, int height, int left, int top, int right, int bottom, int step)
{
    char text[64];
    // %04d sets a minimum width only, so a value above 9999 would take five digits and shift the
    // fields behind it. With values in range the text is 36 characters and fits easily.
    std::snprintf(text, sizeof text, "%s%04d%04d%04d%04d%04d%04d%04d", start, width, height, left, top, right, bottom,
                  step);
    // The terminating zero is left out, so that a payload can be appended directly.
    return Bytes(text, text + std::strlen(text));
}

// Hands over a whole transmission, header or file included, where ParseItems passes parameters
// alone.
int ParseRaw(HTAG_IMAGE_SHIP* command, const Bytes& data)
{
    HSTRING in(0, true);
    in.Copy(data.data(), unsigned(data.size()));
    return command->ParseCommand(&in, false);
}

}  // namespace

// Window edges are inclusive and the margin comes off both sides before the step divides: (639 - 0
// + 1 - 2 x 4) / 2 = 316. Division rounds down, so 640 / 3 gives 213, and a window of 5 with step
// 10 gives 0, which is refused as too small.
TEST(ImageShip, OutputSizeFromWindowMarginAndStep)
{
    struct Case {
        const char* items;
        int status, width, height;
    } cases[] = {
        {"0L639R0T479B0M2S", 1, 320, 240},
        {"0L639R0T479B4M2S", 1, 316, 236},
        {"0L639R0T479B0M3S", 1, 213, 160},
        {"0L639R0T479B320M1S", wire::status::BadMargin, 0, 0},  // 639 / 2 = 319
        {"0L639R0T479B240M1S", wire::status::BadMargin, 0, 0},  // 479 / 2 = 239
        {"10L9R0T0B", wire::status::WindowMismatch, 0, 0},
        {"0L0R5T4B", wire::status::WindowMismatch, 0, 0},
        {"0L9R0T9B4D", wire::status::BadDepth, 0, 0},
        {"0L9R0T9B1D", 1, 10, 10},
        {"0L4R0T0B10S", wire::status::ImageTooSmall, 0, 0},
        {"0L9R0T9B11S", -13, 0, 0},  // S outside 1..10: its row (7 + 6) is named
    };
    for (const Case& c : cases) {
        // A new command for each row keeps the window or step of one case from leaking into the
        // next.
        HTAG_IMAGE_SHIP command("IMGSHP", nullptr, nullptr, nullptr);
        EXPECT_EQ(ParseItems(&command, c.items), c.status) << c.items;
        // A refused command has no size to compare, so the zeros in those rows are not checked.
        if (c.status == 1) {
            EXPECT_EQ(command.OutputWidth, c.width) << c.items;
            EXPECT_EQ(command.OutputHeight, c.height) << c.items;
        }
    }
}

TEST(ImageShip, ParsedIAlsoSetsIXAndIY)
{
    HTAG_IMAGE_SHIP command("IMGSHP", nullptr, nullptr, nullptr);
    EXPECT_EQ(ParseItems(&command, "0L9R0T9B1I"), 1);
    EXPECT_EQ(command.IX, 1);
    EXPECT_EQ(command.IY, 1);
    HTAG_IMAGE_SHIP other("IMGSHP", nullptr, nullptr, nullptr);
    EXPECT_EQ(ParseItems(&other, "0L9R0T9B1IX"), 1);
    EXPECT_EQ(other.I, 0);
    EXPECT_EQ(other.IX, 1);
    EXPECT_EQ(other.IY, 0);
}

TEST(ImageShip, AlwaysSentParametersAndRawProtocols)
{
    HTAG_IMAGE_SHIP command("IMGSHP", nullptr, nullptr, nullptr);
    HSTRING items(0, true);
    ASSERT_TRUE(command.SerializeParameters(&items));
    // These items are sent even though nothing was set, in this fixed order, and the group
    // separator 0x1D closes the list. P is not among them.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(items.Buffer), items.Length), "0L0R4095B0T0M8D1S5F\x1d");
    EXPECT_EQ(command.SetParameter("P", 0), 1);
    EXPECT_EQ(command.SetParameter("P", 1), 1);
    HTAG_IMAGE_SHIP other("IMGSHV", nullptr, nullptr, nullptr);
    EXPECT_EQ(ParseItems(&other, "0P0L9R0T9B"), 1);
    EXPECT_EQ(other.P, 0);
}

// The window 0..639 by 0..479 with step 2 makes the output 320 x 240, so the digits are the same
// in each non-empty header and only the start varies. Format 0 takes its depth from D; formats 4,
// 5 and 7 have a fixed depth that overrides D.
TEST(ImageShip, RawHeaderForEachEncoding)
{
    struct Case {
        int format, depth;
        const char* header;  // nullptr: the tagged protocols give no raw form
    } cases[] = {
        {0, 8, "]!!)8bT(0320024000000000063904790002"},
        {0, 1, "]!!)1bT(0320024000000000063904790002"},
        {7, 8, "]!!)1bT(0320024000000000063904790002"},  // run-length is 1-bit whatever D says
        {4, 8, "]!!)1bU(0320024000000000063904790002"},
        {5, 1, "]!!)8bU(0320024000000000063904790002"},
        {1, 1, ""},
        {2, 1, ""},
        {3, 8, ""},
        {6, 8, ""},
        {8, 8, ""},
        {9, 8, ""},
    };
    for (const Case& c : cases) {
        HTAG_IMAGE_SHIP command("IMGSHP", nullptr, nullptr, nullptr);
        ASSERT_EQ(ParseItems(&command, "0L639R0T479B2S"), 1);
        command.P = 0;
        command.F = c.format;
        command.D = c.depth;
        HSTRING out(0, true);
        // For the formats whose expected header is empty the call still succeeds: no header is
        // needed, which is different from a refusal.
        ASSERT_TRUE(command.FormatRawHeader(&out)) << c.format;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out.Buffer), out.Length), c.header) << c.format;
    }

    HTAG_IMAGE_SHIP command("IMGSHP", nullptr, nullptr, nullptr);
    HSTRING out(0, true);
    command.P = 2;
    EXPECT_FALSE(command.FormatRawHeader(&out));
    // Put back to the raw protocol, so that the refusal of format 10 has only one possible cause.
    command.P = 0;
    command.F = 10;
    EXPECT_FALSE(command.FormatRawHeader(&out));
    // A field above 9999 would shift every field after it: refused.
    command.F = 5;
    command.OutputWidth = 10000;
    EXPECT_FALSE(command.FormatRawHeader(&out));
    // None of the three refusals may leave part of a header in the output.
    EXPECT_EQ(out.Length, 0u);
}

TEST(ImageShip, RawFormOfAFileIsThePayloadAlone)
{
    HTAG_IMAGE_SHIP command("IMGSHP", nullptr, nullptr, nullptr);
    command.F = 2;
    command.P = 0;
    // The length is given because the data contain a zero byte; counted as a C string the text
    // would end after "II*".
    command.Pixels.Copy("II*\0data", 8);
    HSTRING out(0, true);
    ASSERT_TRUE(command.SerializeWithPayload(&out, true));
    EXPECT_EQ(Contents(out), Bytes({'I', 'I', '*', 0, 'd', 'a', 't', 'a'}));
}

TEST(ImageShip, ReadsTheWireHeader)
{
    HTAG_IMAGE_SHIP command("IMGSHP", nullptr, nullptr, nullptr);
    Bytes data = Header("]!!)8bU(", 320, 240, 0, 0, 639, 479, 2);
    const Bytes pixels = Gradient(320, 240);
    data.insert(data.end(), pixels.begin(), pixels.end());
    // "8b" and "U" in the start become D 8 and F 5, the digits fill size, window and step, and the
    // 320 x 240 = 76800 bytes behind them become the pixels.
    ASSERT_EQ(ParseRaw(&command, data), 1);
    EXPECT_EQ(command.F, 5);
    EXPECT_EQ(command.D, 8);
    EXPECT_EQ(command.P, 0);
    EXPECT_EQ(command.OutputWidth, 320);
    EXPECT_EQ(command.OutputHeight, 240);
    EXPECT_EQ(command.R, 639);
    EXPECT_EQ(command.S, 2);
    EXPECT_TRUE(Contents(command.Pixels) == pixels);

    // A trailer that repeats the command is parsed and cut off.
    Bytes coded = Header("]!!)1bT(", 5, 1, 0, 0, 4, 0, 1);
    // Three payload bytes, followed directly by the trailer with no separator between them.
    coded.insert(coded.end(), {1, 3, 2});
    const std::string trailer = "IMGSHP1C";
    coded.insert(coded.end(), trailer.begin(), trailer.end());
    // The same command object is used again, so F, D and the pixels of the first image must all be
    // replaced.
    ASSERT_EQ(ParseRaw(&command, coded), 1);
    EXPECT_EQ(command.F, 0);
    EXPECT_EQ(command.D, 1);
    EXPECT_EQ(command.C, 1);
    EXPECT_EQ(Contents(command.Pixels), (Bytes{1, 3, 2}));
}

// The size in a header must agree with its own window and step: 0..639 at step 1 is 640 wide, so
// 641 is refused. A character that is no digit has a status of its own.
TEST(ImageShip, RefusesBadHeaders)
{
    struct Case {
        const char* name;
        Bytes data;
        int status;
    } cases[] = {
        {"width 0641 for 0..639", Header("]!!)8bU(", 641, 1, 0, 0, 639, 0, 1), 10001},
        {"height 2 for 0..0", Header("]!!)8bU(", 1, 2, 0, 0, 0, 0, 1), 10001},
        {"step 0", Header("]!!)8bU(", 0, 0, 0, 0, 639, 0, 0), 10001},
        {"letter among the digits",
         [] {
             Bytes b = Header("]!!)8bU(", 640, 1, 0, 0, 639, 0, 1);
             // Offset 20 is 8 for the start plus three fields of 4, hence the first digit of the
             // top field. All other fields agree with each other, so the letter alone causes the
             // refusal.
             b[20] = 'O';
             return b;
         }(),
         wire::image_ship::BadHeaderDigits},
    };
    for (const Case& c : cases) {
        HTAG_IMAGE_SHIP command("IMGSHP", nullptr, nullptr, nullptr);
        Bytes data = c.data;
        // One payload byte, so that no case is refused merely for having nothing after its header.
        data.push_back(0);
        EXPECT_EQ(ParseRaw(&command, data), c.status) << c.name;
    }
}

TEST(ImageShip, RecognisesFiles)
{
    struct Case {
        Bytes start;
        int format;
    } cases[] = {
        {{0xFF, 0xD8, 0xFF, 0xE0, 0x00}, 6},
        {{'B', 'M', 0x46}, 8},
        {{'I', 'I', 0x2A}, 3},
    };
    for (const Case& c : cases) {
        HTAG_IMAGE_SHIP command("IMGSHP", nullptr, nullptr, nullptr);
        // Recognised by the first bytes alone; these few bytes are far from a complete file. The
        // mark belongs to the file, so it stays in Pixels instead of being cut off like a wire
        // header.
        EXPECT_EQ(ParseRaw(&command, c.start), 1);
        EXPECT_EQ(command.F, c.format);
        EXPECT_EQ(command.D, 8);
        EXPECT_EQ(command.P, 0);
        EXPECT_EQ(Contents(command.Pixels), c.start);
    }
    // Too short for its mark, or anything else: parsed as a tagged command.
    HTAG_IMAGE_SHIP command("IMGSHP", nullptr, nullptr, nullptr);
    // Two bytes are not enough to be taken for a bitmap. The tagged parser then looks for the 0x1D
    // that ends the parameters and finds none.
    EXPECT_EQ(ParseRaw(&command, {'B', 'M'}), wire::status::NoGroupSeparator);
    // Everything before the separator is parameters, here 5F, and everything after it is payload.
    EXPECT_EQ(ParseRaw(&command, Bytes{'5', 'F', 0x1D, 'x'}), 1);
    EXPECT_EQ(command.F, 5);
    EXPECT_EQ(Contents(command.Pixels), Bytes{'x'});
}
