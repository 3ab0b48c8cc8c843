/*
 * Encodes small generated pictures to TIFF in memory, reads the bytes back and compares pixels,
 * dimensions, compression and description. Nothing touches the disk. The tests also look into the
 * encoded bytes through a small directory lookup, which pins the exact file layout. The refusal
 * cases use that same lookup to patch single fields of a good file, so they depend on the encoder
 * writing a directory at offset 8 that holds the tags they change. The lookup helpers do no bounds
 * checks and are meant only for files the encoder has just produced.
 */
#include "devcomm/TiffImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ImageTestSupport.h"

using namespace imagetest;

namespace {

// Everything one read hands back. The zero defaults are what a test sees for a number the reader
// did not set.
struct Read {
    bool ok = false;
    Bytes pixels;
    int width = 0, height = 0, bits = 0, compression = 0;
    std::string description;
};

// Pixels and description are copied out whether or not the read succeeded, so a caller has to look
// at ok before it trusts them. The description is taken by its Length, not up to a terminator, so
// a stray trailing zero would show in a comparison.
Read ReadBytes(const Bytes& file)
{
    HSTRING data(0, true), out(0, true), description(0, true);
    data.Copy(file.data(), unsigned(file.size()));
    Read r;
    r.ok = ReadTiffImage(&data, &out, &r.width, &r.height, &r.bits, &r.compression, &description);
    r.pixels = Contents(out);
    r.description.assign(reinterpret_cast<const char*>(description.Buffer), description.Length);
    return r;
}

// An encoder failure is recorded but does not stop the test, and whatever the output holds is
// still returned. An empty description and a null one differ: the empty one still gets a directory
// entry, the null one gets none.
Bytes Encode(const Bytes& picture, int width, int height, bool grey, bool group4, const char* description = "",
             bool extraTag = false)
{
    HSTRING pixels(0, true), out(0, true);
    pixels.Copy(picture.data(), unsigned(picture.size()));
    EXPECT_TRUE(EncodeTiff(&out, &pixels, width, height, grey, group4, description, extraTag, 128));
    return Contents(out);
}

// Little-endian. The top byte is widened to uint32_t before the shift, since shifting a byte of
// 0x80 or more by 24 would run into the sign bit of int. All four bytes must lie inside the
// buffer.
uint32_t Get32(const Bytes& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

uint16_t Get16(const Bytes& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

// The byte offset of the value field of the entry with this tag, or 0.
size_t EntryValueAt(const Bytes& file, uint16_t tag)
{
    // The directory sits right behind the 8-byte header: a 2-byte count, then 12-byte entries from
    // offset 10, each with its value field 8 bytes in. Entry 2, for example, starts at 34 and has
    // its value at 42. The smallest real result is 18, so 0 is free to mean not found.
    const unsigned n = Get16(file, 8);
    for (unsigned i = 0; i < n; ++i)
        if (Get16(file, 10 + 12 * i) == tag) return 10 + 12 * i + 8;
    return 0;
}

}  // namespace

TEST(TiffImage, GreyFileLayoutAndRoundTrip)
{
    const Bytes picture = Gradient(23, 7);
    const Bytes file = Encode(picture, 23, 7, true, false);
    EXPECT_EQ(Get16(file, 8), 13);  // twelve entries and the empty description
    // Tag 273 is the strip offset: 8 header bytes, 2 for the count, 13 * 12 = 156 for entries, 4
    // for the next directory offset and two 8-byte resolutions make 186. The pixels follow
    // directly and end the file.
    EXPECT_EQ(Get32(file, EntryValueAt(file, 273)), 186u);
    EXPECT_EQ(file.size(), 186u + picture.size());
    const Read r = ReadBytes(file);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.pixels, picture);
    EXPECT_EQ(r.bits, 8);
    EXPECT_EQ(r.compression, 1);
    EXPECT_EQ(r.description, "");
}

TEST(TiffImage, OneBitFilesRoundTrip)
{
    // 37 pixels fill four bytes and five bits of a fifth, so each row has three padding bits that
    // must not come back as pixels in the uncompressed case.
    const Bytes picture = Binarized(Gradient(37, 11));
    const Read plain = ReadBytes(Encode(picture, 37, 11, false, false));
    ASSERT_TRUE(plain.ok);
    EXPECT_EQ(plain.width, 37);
    EXPECT_EQ(plain.pixels, picture);
    EXPECT_EQ(plain.compression, 1);

    // Group 4 declares the width rounded up to whole bytes; the padding is white.
    const Read g4 = ReadBytes(Encode(picture, 37, 11, false, true));
    ASSERT_TRUE(g4.ok);
    EXPECT_EQ(g4.width, 40);
    EXPECT_EQ(g4.compression, 4);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(g4.pixels[size_t(y) * 40 + x], x < 37 ? picture[size_t(y) * 37 + x] : 0xFF) << x << "," << y;
}

TEST(TiffImage, GroupFourOfTenPixelsDeclaresSixteen)
{
    const Bytes file = Encode(Binarized(Gradient(10, 3)), 10, 3, false, true);
    // Ten pixels need two bytes, so tag 256, the width, says 16.
    EXPECT_EQ(Get32(file, EntryValueAt(file, 256)), 16u);
    EXPECT_EQ(Get16(file, 8), 14);  // with the empty description
    EXPECT_EQ(Get32(file, EntryValueAt(file, 293)), 32u);

    const Bytes extra = Encode(Binarized(Gradient(10, 3)), 10, 3, false, true, "", true);
    // Stops the test if the tag is absent; the lookup would give 0 and the next check would read
    // the file header instead.
    ASSERT_NE(EntryValueAt(extra, 34171), 0u);
    // The extra tag holds the length of the whole file, itself included.
    EXPECT_EQ(Get32(extra, EntryValueAt(extra, 34171)), extra.size());
    EXPECT_TRUE(ReadBytes(extra).ok);
}

TEST(TiffImage, DescriptionInlineOrBehindTheResolutions)
{
    const Bytes picture = Gradient(4, 4);
    const Bytes three = Encode(picture, 4, 4, true, false, "abc");
    const Bytes four = Encode(picture, 4, 4, true, false, "abcd");
    const size_t at = EntryValueAt(three, 270);
    // Three letters and the terminator are exactly the four bytes of the value field, so the text
    // sits in the entry itself. Comparing four bytes includes the terminator.
    EXPECT_EQ(std::memcmp(&three[at], "abc", 4), 0);
    // With its terminator "abcd" takes five bytes, one too many for the value field. It moves
    // behind the directory and pushes the strip back by exactly five, with no padding.
    EXPECT_EQ(Get32(four, EntryValueAt(four, 273)), Get32(three, EntryValueAt(three, 273)) + 5);
    EXPECT_EQ(ReadBytes(three).description, "abc");
    const Read r = ReadBytes(four);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.description, "abcd");
    EXPECT_EQ(r.pixels, picture);

    const Bytes none = [&] {
        HSTRING pixels(0, true), out(0, true);
        pixels.Copy(picture.data(), unsigned(picture.size()));
        EncodeTiff(&out, &pixels, 4, 4, true, false, nullptr, false, 128);
        return Contents(out);
    }();
    // One entry fewer than with an empty description.
    EXPECT_EQ(Get16(none, 8), 12);
    EXPECT_TRUE(ReadBytes(none).ok);
}

TEST(TiffImage, RefusesFilesOutsideTheSubset)
{
    const Bytes good = Encode(Gradient(6, 5), 6, 5, true, false);
    // The unpatched file has to be readable, or the refusals below would prove nothing about the
    // patches.
    ASSERT_TRUE(ReadBytes(good).ok);
    auto patched = [&](auto change) {
        Bytes b = good;
        change(b);
        return b;
    };
    // Overwrites all four bytes of a value field. For a 2-byte SHORT the value is in the low two,
    // so small numbers work for either type.
    auto set32 = [](Bytes& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = uint8_t(v >> (8 * i));
    };
    // Steps back from the value field to the tag at the start of the entry. The old tag must be
    // present, since a lookup result of 0 would wrap below zero.
    auto setTag = [&](Bytes& b, uint16_t tag, uint16_t newTag) {
        const size_t at = EntryValueAt(b, tag) - 8;
        b[at] = uint8_t(newTag);
        b[at + 1] = uint8_t(newTag >> 8);
    };
    // Each case spoils one thing. Relative to the value field, the type is at -6 and the count at
    // -4. The good strip is 30 bytes at 186 in a file of 216, so an offset of 187 overshoots by a
    // single byte. Cutting at 60 lands inside the fifth entry, which starts at 58.
    struct Case {
        const char* name;
        Bytes file;
    } cases[] = {
        {"big-endian", patched([](Bytes& b) { b[0] = b[1] = 'M'; })},
        {"directory offset past the end", patched([&](Bytes& b) { set32(b, 4, uint32_t(b.size()) - 1); })},
        {"directory offset inside the header", patched([&](Bytes& b) { set32(b, 4, 4); })},
        {"no FillOrder", patched([&](Bytes& b) { setTag(b, 266, 999); })},
        {"FillOrder 2", patched([&](Bytes& b) { set32(b, EntryValueAt(b, 266), 2); })},
        {"XResolution 72/1", patched([&](Bytes& b) { set32(b, Get32(b, EntryValueAt(b, 282)), 72); })},
        {"resolution offset outside", patched([&](Bytes& b) { set32(b, EntryValueAt(b, 283), 0xFFFFFFF0u); })},
        {"ResolutionUnit 2", patched([&](Bytes& b) { set32(b, EntryValueAt(b, 296), 2); })},
        {"entry count above the entries", patched([](Bytes& b) { b[8] = 14; })},
        {"entry count below the entries", patched([](Bytes& b) { b[8] = 12; })},
        {"bits per sample 4", patched([&](Bytes& b) { set32(b, EntryValueAt(b, 258), 4); })},
        {"compression 5", patched([&](Bytes& b) { set32(b, EntryValueAt(b, 259), 5); })},
        {"photometric 2", patched([&](Bytes& b) { set32(b, EntryValueAt(b, 262), 2); })},
        {"rows per strip 2", patched([&](Bytes& b) { set32(b, EntryValueAt(b, 278), 2); })},
        {"two strips", patched([&](Bytes& b) { set32(b, EntryValueAt(b, 273) - 4, 2); })},
        {"width as RATIONAL", patched([&](Bytes& b) { b[EntryValueAt(b, 256) - 6] = 5; })},
        {"width 0", patched([&](Bytes& b) { set32(b, EntryValueAt(b, 256), 0); })},
        {"strip past the end", patched([&](Bytes& b) { set32(b, EntryValueAt(b, 273), 187); })},
        {"truncated pixels", Bytes(good.begin(), good.end() - 1)},
        {"truncated directory", Bytes(good.begin(), good.begin() + 60)},
        {"huge width and height", patched([&](Bytes& b) {
             // The product, 10,000,000,000, does not fit in 32 bits. Rows per strip is raised with
             // the height so that a mismatch between those two is not what gets the file refused.
             set32(b, EntryValueAt(b, 256), 100000);
             set32(b, EntryValueAt(b, 257), 100000);
             set32(b, EntryValueAt(b, 278), 100000);
         })},
        {"description past the end",
         [&] {
             // The good file's empty description is stored inline, so this case needs a text long
             // enough to be reached by offset. Its 14 bytes with terminator cannot fit in the 3
             // left before the end.
             Bytes b = Encode(Gradient(2, 2), 2, 2, true, false, "a longer text");
             set32(b, EntryValueAt(b, 270), uint32_t(b.size()) - 3);
             return b;
         }()},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(ReadBytes(c.file).ok) << c.name;
}

TEST(TiffImage, UncompressedOneBitFollowsPhotometric)
{
    // The strip stays the same while only tag 262 changes, so each pixel must flip.
    Bytes file = Encode({0x00, 0xFF, 0xFF, 0x00}, 4, 1, false, false);
    EXPECT_EQ(ReadBytes(file).pixels, (Bytes{0x00, 0xFF, 0xFF, 0x00}));
    file[EntryValueAt(file, 262)] = 1;  // now 1 is white
    EXPECT_EQ(ReadBytes(file).pixels, (Bytes{0xFF, 0x00, 0x00, 0xFF}));
    // A strip cut short is no picture: the rows that did not come are not made up.
    Bytes cut = Encode(Bytes(16, 0xFF), 8, 2, false, false);
    // Eight pixels by two rows is one byte per row, so this removes the whole second row.
    cut.pop_back();
    EXPECT_FALSE(ReadBytes(cut).ok);
}
